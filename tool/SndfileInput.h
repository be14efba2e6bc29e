// The input of the native tool, read with libsndfile. A PCM or float WAV (also WAVEX, W64,
// RF64) passes through byte for byte: its data chunk is read raw. Every other format
// libsndfile reads is decoded to little-endian PCM at the input's own resolution (24-bit
// stays 24-bit, float stays float); lossy and companded formats become 16-bit.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <sndfile.h>

#include "StreamFormat.h"

class SndfileInput {
public:
    SndfileInput() = default;
    ~SndfileInput();
    SndfileInput(const SndfileInput &) = delete;
    SndfileInput &operator=(const SndfileInput &) = delete;

    // false with *sentence naming the cause: missing or unreadable, or a format not read.
    // "-" reads standard input.
    bool Open(const std::string &path, std::string *sentence);

    // The format of the bytes Read delivers.
    const StreamFormat &Format() const { return format; }
    // Frames in the input, as its header declares them; -1 when not known (a stream on a pipe).
    std::int64_t Frames() const { return frames; }
    // Whether the bytes are the input's own data chunk.
    bool PassesThrough() const { return passThrough; }

    // Reads whole frames into the buffer, at most capacity bytes: the byte count, 0 at the
    // end, or -1 after a read error (ReadError tells it, with where the input broke).
    long Read(unsigned char *buffer, long capacity);
    std::string ReadError() const;

private:
    enum class Sample { Unsigned8, Signed16, Signed24, Signed32, Float32, Float64 };

    SNDFILE *file = nullptr;
    // A WAV file whose header gives its data's size as 0, as a program writing to a pipe
    // leaves it: its data, read here from the data chunk to the end of the file.
    std::ifstream unsizedData;
    std::string name; // as the user is told of it
    std::int64_t bytesRead = 0;
    StreamFormat format;
    Sample sample = Sample::Signed16;
    std::int64_t frames = 0;
    bool passThrough = false;
    // Decoded samples on their way to bytes: doubles, or ints or floats in the same storage.
    std::vector<double> scratch;
};
