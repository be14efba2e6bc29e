// The 44-byte header of the WAV file: a "RIFF" chunk of form "WAVE" holding a 16-byte
// "fmt " chunk and one "data" chunk, all numbers little-endian.
#pragma once

#include <windows.h>

#include "WavWriterCore.h"

inline constexpr DWORD kWavHeaderBytes = 44;
// The most data bytes the header can describe: the RIFF size, data size + 36, must fit in
// 32 bits.
inline constexpr LONGLONG kMaxWavDataBytes = 0xFFFFFFFFLL - 36;

class CWavHeader {
public:
    virtual ~CWavHeader() = default;

    // Writes the 44 header bytes into buffer (at least 44 bytes; no other byte is touched)
    // and 44 into *length. The block align is (bitsPerSample × channels) ÷ 8, truncated.
    void BuildHeader(BYTE *buffer, WORD formatTag, LONG samplesPerSec, LONG bitsPerSample, LONG channels,
                     DWORD dataSize, DWORD *length) const;
};

// The header's block align for a format (the low 16 bits of the truncated quotient).
WORD WavBlockAlign(const AudioFormat &format);

// The header's average bytes per second for a format: samples per second × block align, in
// unsigned 32-bit arithmetic as the field holds it.
LONGLONG WavBytesPerSecond(const AudioFormat &format);

// The most data bytes a file of this format takes: whole frames (a block align of 0 counts
// as 1) within what the header can describe.
LONGLONG WavDataLimit(const AudioFormat &format);
