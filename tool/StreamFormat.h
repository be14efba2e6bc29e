// The audio format of the stream the tool feeds the writer, as the user is told of it.
#pragma once

#include <cstdint>
#include <string>

struct StreamFormat {
    int channels = 0;
    int bitsPerSample = 0;
    std::int32_t samplesPerSec = 0;
    bool isFloat = false;

    int BlockAlign() const { return channels * bitsPerSample / 8; }
    bool operator==(const StreamFormat &other) const
    {
        return channels == other.channels && bitsPerSample == other.bitsPerSample &&
               samplesPerSec == other.samplesPerSec && isFloat == other.isFloat;
    }
};

// "16-bit PCM, 2 channels, 44100 Hz".
std::string DescribeFormat(const StreamFormat &format);
