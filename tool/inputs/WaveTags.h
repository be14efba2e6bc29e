// The tags of a WAV or RF64 file the tool reads itself: the entries of its "LIST" chunks of
// form "INFO" and its "bext" chunk (version 0, 1 or 2: the fields of version 0 are read).
#pragma once

#include <cstdint>

#include "tool/cli/Tags.h"
#include "tool/inputs/WaveHeader.h"

// The chunks before the data, and with pastData (a file) also those after it, within
// inputBytes; read through readAt. An entry whose id is no INFO id or whose text is empty is
// left out; an id given twice keeps its last text; texts as FieldText makes them, within the
// writer's limits; entries past kMaxInfoEntries are left out. Wave64's tags are not read.
WavTags ReadWaveTags(std::int64_t inputBytes, const ReadAtFunction &readAt, const WaveLayout &layout, bool pastData);
