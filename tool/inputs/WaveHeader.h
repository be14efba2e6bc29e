// The layout of a WAV, RF64 or Wave64 file whose samples the tool reads itself: integer PCM
// of 8, 16, 24 or 32 bits or float of 32 or 64 bits, little-endian, in the container's own
// fmt chunk (plain, or WAVE_FORMAT_EXTENSIBLE with the PCM or float subformat). The samples
// are then the file's bytes from the data chunk on, exactly as the writer stores them.
//
// Anything else (another container or encoding, a header this reader does not follow) is left
// to libsndfile, which decodes it or tells what is wrong with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "tool/cli/StreamFormat.h"

struct WaveLayout {
    StreamFormat format; // with the extensible fmt chunk's speaker mask and valid bits
    bool extensible = false; // the fmt chunk is WAVE_FORMAT_EXTENSIBLE
    std::int64_t dataOffset = 0; // of the first sample byte in the file
    std::int64_t dataBytes = 0;  // whole frames, inside the file
    // Whole frames the header declares: more than dataBytes for a file cut short, otherwise
    // equal to it.
    std::int64_t declaredBytes = 0;
};

// Reads exactly `bytes` bytes at `offset` of the file into `buffer`; false when the file
// holds fewer there, or on a read error.
using ReadAtFunction = std::function<bool(std::int64_t offset, void *buffer, std::size_t bytes)>;

// The layout of a file of fileBytes bytes, read through readAt; false when it is not a file
// this reader takes. For a file that no reader can read as it is (float samples of another
// size than 32 or 64 bits, an RF64 file without its ds64 chunk whose sizes stand for that
// chunk's), *problem, when given, is set to what is wrong, as the end of a sentence about the
// input ("holds 16-bit float samples, ..."); it is left empty for a file left to libsndfile.
//
// The first fmt chunk is the format; a later one is skipped. Of an extensible fmt chunk the
// format keeps the speaker mask, and the valid bits when they lie below the container (more
// than it holds, or 0, are taken as all of it). The data chunk runs as far as
// its size says, but never past the end of the file: a size of 0xFFFFFFFF in a WAV file (a
// writer that could not go back to fill it in) means the samples up to the end of the file,
// and so does a size of 0, unless the RIFF size shows the chunk empty (RiffSizeShowsEmptyData
// in WaveHeader.cpp: the RIFF size covers whole chunks after it); a size beyond the end (a file
// cut short) also reads to the end, its declared length then kept apart. An RF64 file's sizes
// come from its ds64 chunk.
bool ParseWaveHeader(std::int64_t fileBytes, const ReadAtFunction &readAt, WaveLayout *layout,
                     std::string *problem = nullptr);
