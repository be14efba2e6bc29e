// The tool's own reader of WAV, RF64 and Wave64 headers with arbitrary files.
//
// Threat model: the user names any file as the input: damaged, cut short, hand-made, or far
// larger than its header admits. The reader must neither crash nor read outside the file, and
// whatever layout it accepts must be one the tool can stream without going wrong: a format it
// reads itself (integer PCM of 8, 16, 24 or 32 bits, float of 32 or 64), at least one channel
// and a rate above 0, and a data stretch of whole frames that lies inside the file. Anything
// else it refuses (libsndfile then gets the file).
//
// Input layout: the first 8 bytes, little-endian, are a count of zero bytes that the file has
// beyond the rest of the input (taken modulo 2^40, so files past 4 GiB are reached without
// being held in memory); the rest of the input is the file's first bytes. An input shorter than
// 8 bytes is a file of those bytes alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool/inputs/WaveHeader.h"

namespace {

void Require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "wave header reader: %s\n", what);
        std::abort();
    }
}

bool ReadsItself(const StreamFormat &format)
{
    const int bits = format.bitsPerSample;
    const bool sampleKnown = format.isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    return sampleKnown && format.channels >= 1 && format.samplesPerSec > 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::uint64_t beyond = 0;
    if (size >= 8) {
        for (int i = 7; i >= 0; --i)
            beyond = beyond << 8 | data[i];
        beyond &= (std::uint64_t(1) << 40) - 1;
        data += 8;
        size -= 8;
    }
    const auto held = static_cast<std::int64_t>(size);
    const std::int64_t fileBytes = held + static_cast<std::int64_t>(beyond);

    const ReadAtFunction readAt = [&](std::int64_t offset, void *buffer, std::size_t bytes) {
        Require(offset >= 0, "a read before the start of the file");
        Require(bytes <= (std::size_t(1) << 20), "a header read of more than 1 MiB");
        if (offset > fileBytes || static_cast<std::int64_t>(bytes) > fileBytes - offset)
            return false;
        auto *out = static_cast<std::uint8_t *>(buffer);
        for (std::size_t i = 0; i < bytes; ++i) {
            const std::int64_t at = offset + static_cast<std::int64_t>(i);
            out[i] = at < held ? data[at] : 0;
        }
        return true;
    };

    WaveLayout layout;
    if (!ParseWaveHeader(fileBytes, readAt, &layout))
        return 0;
    Require(ReadsItself(layout.format), "an accepted format the tool does not read itself");
    const std::int64_t frame = layout.format.BlockAlign();
    Require(frame > 0, "an accepted frame of no bytes");
    Require(layout.dataOffset >= 0 && layout.dataOffset <= fileBytes, "data that starts outside the file");
    Require(layout.dataBytes >= 0 && layout.dataBytes <= fileBytes - layout.dataOffset, "data past the end of the file");
    Require(layout.dataBytes % frame == 0, "data that is not whole frames");
    Require(layout.declaredBytes >= layout.dataBytes && layout.declaredBytes % frame == 0,
            "a declared length shorter than the data or not of whole frames");
    return 0;
}
