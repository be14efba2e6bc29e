// The WAV file the writer left, as its header describes it: from the writer's settings, the
// stream's format and the bytes taken when every write succeeded, otherwise read back from the
// file as any reader reads it.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

#include "tool/cli/StreamFormat.h"
#include "format/WavLimits.h"
#include "tool/writer_client/WriterClient.h"

// A finished WAV file as its header describes it.
struct SettledWav {
    std::int64_t headerBytes = kWavHeaderBytes; // the data's offset
    std::int64_t dataBytes = 0;
    bool rf64 = false;
    bool extensible = false;       // its fmt chunk is WAVE_FORMAT_EXTENSIBLE
    std::uint32_t channelMask = 0; // the extensible fmt chunk's speaker mask

    // The file's size: the header, the data and the pad byte behind data of odd length.
    std::int64_t FileBytes() const { return headerBytes + dataBytes + (dataBytes & 1); }
};

// The file the writer makes of dataBytes of a stream of this format, with the large-file mode,
// header layout and tags it was given, as its header describes it (WavLimits.h: the header's
// chunks, the tags' between the format's and the data).
SettledWav WrittenWav(const WriterClient &writer, const StreamFormat &format, std::int64_t dataBytes);

// The header of the finished file at path, whatever its layout (canonical, RF64-ready with its
// "JUNK" chunk or "ds64" on the way to RF64, RF64, extensible with a "fact" chunk): the chunks
// walked up to the data, whose size comes from the data chunk or an RF64 file's "ds64" chunk.
// Nothing is cut here: a writer whose Finish succeeded has already cut off what a failed write
// left behind the counted data (the core's finish), so the file is exactly the WAV file its
// header describes. false when the file is missing or its header unreadable.
bool SettleWavFile(const std::string &path, SettledWav *settled);

// Where the data start in the WAV file the writer makes of a stream of this format.
std::int64_t WavHeaderBytes(const WriterClient &writer, const StreamFormat &format);
