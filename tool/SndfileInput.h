// The input of the native tool when the tool does not read it itself (AudioInput.h), read with
// libsndfile: standard input, and every format libsndfile reads. A PCM or float WAV (also
// WAVEX, W64, RF64) passes through byte for byte: its data chunk is read raw. Every other
// format is decoded to little-endian PCM at the input's own resolution (24-bit stays 24-bit,
// float stays float); lossy and companded formats become 16-bit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sndfile.h>

#include "AudioInput.h"
#include "StreamFormat.h"

class SndfileInput : public AudioInput {
public:
    SndfileInput() = default;
    ~SndfileInput() override;
    SndfileInput(const SndfileInput &) = delete;
    SndfileInput &operator=(const SndfileInput &) = delete;

    // false with *sentence naming the cause: missing or unreadable, or a format not read.
    // "-" reads standard input.
    bool Open(const std::string &path, std::string *sentence);

    const StreamFormat &Format() const override { return format; }
    // As the header declares them; -1 when not known (a stream on a pipe).
    std::int64_t Frames() const override { return frames; }
    // Whether the bytes are the input's own data chunk.
    bool PassesThrough() const { return passThrough; }

    // Through libsndfile's seeking: false on a pipe.
    bool SeekToFrame(std::int64_t frame) override;
    long Read(unsigned char *buffer, long capacity) override;
    // With where the input broke.
    std::string ReadError() const override;

private:
    enum class Sample { Unsigned8, Signed16, Signed24, Signed32, Float32, Float64 };

    SNDFILE *file = nullptr;
    std::string name; // as the user is told of it
    std::int64_t bytesRead = 0; // the position in the input's samples
    StreamFormat format;
    Sample sample = Sample::Signed16;
    std::int64_t frames = 0;
    bool passThrough = false;
    // Decoded samples on their way to bytes: doubles, or ints or floats in the same storage.
    std::vector<double> scratch;
};
