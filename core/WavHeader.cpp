/*
 * Lays out WAV headers field by field in a buffer the caller owns, which must hold 44 or 80 bytes
 * depending on the layout. The functions keep no state: the output file code picks a layout from
 * the mode, builds the header for the data counted so far, and takes the data's offset and size
 * limit from the same layout. The choice between RIFF and RF64 rests on one test, so the builder
 * and the code that rewrites the header in place agree on when the file changes over.
 */
#include "WavHeader.h"

namespace {

// The quotient in signed 32-bit arithmetic, as the header's fields are 32-bit.
LONG BlockAlignQuotient(LONG bitsPerSample, LONG channels)
{
    // The product is formed in 64 bits, then cut to 32 before the division: 16 bits x 2 channels =
    // 32, so 4 bytes; 4 bits x 1 channel gives 0.
    return static_cast<LONG>(static_cast<LONGLONG>(bitsPerSample) * channels) / 8;
}

// Writes the fields one after another, little-endian, whatever the host's byte order.
class CFieldWriter {
public:
    explicit CFieldWriter(BYTE *buffer) : next(buffer) {}

    // The array of five takes a four-letter literal with its terminator, which is not written;
    // other lengths do not compile.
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
    void U64(ULONGLONG value)
    {
        U32(static_cast<DWORD>(value));
        U32(static_cast<DWORD>(value >> 32));
    }
    void Zeros(int count)
    {
        for (int i = 0; i < count; ++i)
            *next++ = 0;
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
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 bytes of header besides the
    // data.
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

WavLayout LayoutOfMode(LONG mode) { return mode == 1 ? WavLayout::Rf64Ready : WavLayout::Canonical; }

DWORD WavHeaderBytes(WavLayout layout)
{
    return layout == WavLayout::Rf64Ready ? kRf64ReadyHeaderBytes : kWavHeaderBytes;
}

bool IsRf64(WavLayout layout, LONGLONG dataBytes)
{
    // Data of exactly the limit still gets a RIFF header.
    return layout == WavLayout::Rf64Ready && dataBytes > kMaxRf64ReadyWavDataBytes;
}

void BuildRf64ReadyHeader(BYTE *buffer, const AudioFormat &format, LONGLONG dataBytes)
{
    const WORD blockAlign = WavBlockAlign(format);
    const bool rf64 = IsRf64(WavLayout::Rf64Ready, dataBytes);
    const ULONGLONG data = static_cast<ULONGLONG>(dataBytes);
    const ULONGLONG riffSize = data + kRf64ReadyHeaderBytes - 8;
    CFieldWriter field(buffer);
    field.Tag(rf64 ? "RF64" : "RIFF");
    field.U32(rf64 ? 0xFFFFFFFF : static_cast<DWORD>(riffSize));
    field.Tag("WAVE");
    // Both chunks have a 28-byte body (8 + 8 + 8 + 4), so "fmt " and the data keep their offsets
    // when one replaces the other.
    field.Tag(rf64 ? "ds64" : "JUNK");
    field.U32(28);
    if (rf64) {
        field.U64(riffSize);
        field.U64(data);
        // Counts frames; a block align of 0 would divide by zero.
        field.U64(data / (blockAlign ? blockAlign : 1));
        field.U32(0); // no table of other chunks' sizes
    } else {
        field.Zeros(28);
    }
    field.Tag("fmt ");
    field.U32(16);
    field.U16(format.formatTag);
    field.U16(static_cast<WORD>(format.channels));
    field.U32(static_cast<DWORD>(format.samplesPerSec));
    field.U32(static_cast<DWORD>(WavBytesPerSecond(format)));
    field.U16(blockAlign);
    field.U16(static_cast<WORD>(format.bitsPerSample));
    field.Tag("data");
    field.U32(rf64 ? 0xFFFFFFFF : static_cast<DWORD>(data));
}

WORD WavBlockAlign(const AudioFormat &format)
{
    return static_cast<WORD>(BlockAlignQuotient(format.bitsPerSample, format.channels));
}

LONGLONG WavBytesPerSecond(const AudioFormat &format)
{
    // Multiplied in unsigned 32 bits before widening, so the result equals the header's field and
    // is never negative.
    return static_cast<DWORD>(format.samplesPerSec) * static_cast<DWORD>(WavBlockAlign(format));
}

LONGLONG WavDataLimit(const AudioFormat &format, WavLayout layout)
{
    const LONGLONG frame = WavBlockAlign(format) ? WavBlockAlign(format) : 1;
    const LONGLONG limit = layout == WavLayout::Rf64Ready ? 0x7FFFFFFFFFFFFFFFLL - kRf64ReadyHeaderBytes : kMaxWavDataBytes;
    // Rounded down to whole frames, so data cut at the limit does not end inside one.
    return limit / frame * frame;
}
