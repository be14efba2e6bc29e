#include "WavHeader.h"

namespace {

// The quotient in signed 32-bit arithmetic, as the header's fields are 32-bit.
LONG BlockAlignQuotient(LONG bitsPerSample, LONG channels)
{
    return static_cast<LONG>(static_cast<LONGLONG>(bitsPerSample) * channels) / 8;
}

// Writes the fields one after another, little-endian, whatever the host's byte order.
class CFieldWriter {
public:
    explicit CFieldWriter(BYTE *buffer) : next(buffer) {}

    void Tag(const char (&fourCharacters)[5])
    {
        for (int i = 0; i < 4; ++i)
            *next++ = static_cast<BYTE>(fourCharacters[i]);
    }
    void U16(WORD value)
    {
        *next++ = static_cast<BYTE>(value);
        *next++ = static_cast<BYTE>(value >> 8);
    }
    void U32(DWORD value)
    {
        U16(static_cast<WORD>(value));
        U16(static_cast<WORD>(value >> 16));
    }

private:
    BYTE *next;
};

} // namespace

void CWavHeader::BuildHeader(BYTE *buffer, WORD formatTag, LONG samplesPerSec, LONG bitsPerSample, LONG channels,
                             DWORD dataSize, DWORD *length) const
{
    const LONG blockAlign = BlockAlignQuotient(bitsPerSample, channels);
    CFieldWriter field(buffer);
    field.Tag("RIFF");
    field.U32(dataSize + 36);
    field.Tag("WAVE");
    field.Tag("fmt ");
    field.U32(16);
    field.U16(formatTag);
    field.U16(static_cast<WORD>(channels));
    field.U32(static_cast<DWORD>(samplesPerSec));
    field.U32(static_cast<DWORD>(samplesPerSec) * static_cast<DWORD>(blockAlign));
    field.U16(static_cast<WORD>(blockAlign));
    field.U16(static_cast<WORD>(bitsPerSample));
    field.Tag("data");
    field.U32(dataSize);
    *length = kWavHeaderBytes;
}

WORD WavBlockAlign(const AudioFormat &format)
{
    return static_cast<WORD>(BlockAlignQuotient(format.bitsPerSample, format.channels));
}

LONGLONG WavBytesPerSecond(const AudioFormat &format)
{
    return static_cast<DWORD>(format.samplesPerSec) * static_cast<DWORD>(WavBlockAlign(format));
}

LONGLONG WavDataLimit(const AudioFormat &format)
{
    const LONGLONG frame = WavBlockAlign(format) ? WavBlockAlign(format) : 1;
    return kMaxWavDataBytes / frame * frame;
}
