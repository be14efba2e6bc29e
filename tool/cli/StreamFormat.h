// The audio format of the stream the tool feeds the writer, as the user is told of it.
#pragma once

#include <cstdint>
#include <string>

struct StreamFormat {
    int channels = 0;
    int bitsPerSample = 0;
    std::int32_t samplesPerSec = 0;
    bool isFloat = false;
    // What the input says beyond those: its channels' speaker positions (a WAV file's
    // extensible mask, a channel map; 0 when none is known) and the bits of each sample that
    // carry audio (0: all of bitsPerSample).
    std::uint32_t channelMask = 0;
    int validBits = 0;
    // The Windows graph's type is WAVE_FORMAT_EXTENSIBLE (the native tool offers that type
    // exactly when there is a mask or fewer valid bits).
    bool extensibleType = false;

    int BlockAlign() const { return channels * bitsPerSample / 8; }
    bool HasFewerValidBits() const { return validBits > 0 && validBits < bitsPerSample; }
    // Whether the writer's input gets the stream as WAVE_FORMAT_EXTENSIBLE.
    bool IsExtensibleType() const { return extensibleType || channelMask != 0 || HasFewerValidBits(); }
    // Whether a WAV header of the plain PCM or float tag would lose something of the stream:
    // more than two channels, integers of more than 16 bits, fewer valid bits than the
    // container, a speaker mask, or float (which the plain 16-byte fmt chunk gives no cbSize
    // and no fact chunk).
    bool NeedsItsOwnHeader() const
    {
        return channels > 2 || (!isFloat && bitsPerSample > 16) || HasFewerValidBits() || channelMask != 0 || isFloat;
    }
    bool operator==(const StreamFormat &other) const
    {
        return channels == other.channels && bitsPerSample == other.bitsPerSample &&
               samplesPerSec == other.samplesPerSec && isFloat == other.isFloat &&
               channelMask == other.channelMask && validBits == other.validBits &&
               extensibleType == other.extensibleType;
    }
};

// "16-bit PCM, 2 channels, 44100 Hz".
std::string DescribeFormat(const StreamFormat &format);
