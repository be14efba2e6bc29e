#include "format/WavHeader.h"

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
    void U64(ULONGLONG value)
    {
        U32(static_cast<DWORD>(value));
        U32(static_cast<DWORD>(value >> 32));
    }
    void Bytes(const std::vector<BYTE> &bytes)
    {
        for (BYTE byte : bytes)
            *next++ = byte;
    }
    void Zeros(int count)
    {
        for (int i = 0; i < count; ++i)
            *next++ = 0;
    }
    // The sub-format of an extensible "fmt ": the tag's GUID, {tag-0000-0010-8000-00AA00389B71}.
    void SubFormat(WORD tag)
    {
        static constexpr BYTE kTail[] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        U32(tag);
        U16(0x0000);
        U16(0x0010);
        for (BYTE byte : kTail)
            *next++ = byte;
    }

private:
    BYTE *next;
};

constexpr DWORD kDs64Body = 28;       // 64-bit RIFF size, data size, sample count, table length
constexpr DWORD kFactBody = 4;        // the 32-bit sample count
constexpr DWORD kExtensibleCbSize = 22;

// The data and the pad byte behind data of odd length.
ULONGLONG PaddedBytes(ULONGLONG dataBytes) { return dataBytes + (dataBytes & 1); }

} // namespace

WavFileLayout PlanWavFile(const AudioFormat &format, LONG headerLayout, LONG largeFileMode, const std::vector<BYTE> &metadata)
{
    WavFileLayout layout;
    layout.format = format;
    layout.rf64Ready = largeFileMode == ZELVO_LARGE_FILE_RF64;
    const bool stream = headerLayout == ZELVO_HEADER_LAYOUT_STREAM;
    const bool isFloat = format.formatTag == WAVE_FORMAT_IEEE_FLOAT;
    layout.extensible = stream && StreamLayoutIsExtensible(format.extensible, format.channels, isFloat,
                                                           format.bitsPerSample, format.validBitsPerSample);
    layout.fmtBytes = static_cast<DWORD>(WavFmtBytes(stream, layout.extensible, isFloat));
    layout.fact = WavHasFact(stream, layout.extensible, isFloat);
    const DWORD chunkBytes = static_cast<DWORD>(WavHeaderBytesOf(stream, layout.rf64Ready, layout.extensible, isFloat));
    // The fact chunk, when there is one, right before the metadata chunks, and those right
    // before the data chunk's id and size.
    layout.metadataOffset = chunkBytes - 8;
    layout.metadata = metadata;
    layout.headerBytes = chunkBytes + static_cast<DWORD>(metadata.size());
    layout.dataSizeOffset = layout.headerBytes - 4;
    layout.factCountOffset = layout.fact ? layout.metadataOffset - kFactBody : 0;
    return layout;
}

bool IsRf64(const WavFileLayout &layout, LONGLONG dataBytes)
{
    return layout.rf64Ready && WavIsRf64Size(layout.headerBytes, dataBytes);
}

void BuildWavHeader(BYTE *buffer, const WavFileLayout &layout, LONGLONG dataBytes)
{
    const AudioFormat &format = layout.format;
    const WORD blockAlign = WavBlockAlign(format);
    const bool rf64 = IsRf64(layout, dataBytes);
    const ULONGLONG data = static_cast<ULONGLONG>(dataBytes);
    const ULONGLONG riffSize = PaddedBytes(data) + layout.headerBytes - 8;
    const ULONGLONG frames = data / (blockAlign ? blockAlign : 1);
    CFieldWriter field(buffer);
    field.Tag(rf64 ? "RF64" : "RIFF");
    field.U32(rf64 ? 0xFFFFFFFF : static_cast<DWORD>(riffSize));
    field.Tag("WAVE");
    if (layout.rf64Ready) {
        field.Tag(rf64 ? "ds64" : "JUNK");
        field.U32(kDs64Body);
        if (rf64) {
            field.U64(riffSize);
            field.U64(data);
            field.U64(frames);
            field.U32(0); // no table of other chunks' sizes
        } else {
            field.Zeros(kDs64Body);
        }
    }
    field.Tag("fmt ");
    field.U32(layout.fmtBytes);
    field.U16(layout.extensible ? WAVE_FORMAT_EXTENSIBLE : format.formatTag);
    field.U16(static_cast<WORD>(format.channels));
    field.U32(static_cast<DWORD>(format.samplesPerSec));
    field.U32(static_cast<DWORD>(WavBytesPerSecond(format)));
    field.U16(blockAlign);
    field.U16(static_cast<WORD>(format.bitsPerSample));
    if (layout.fmtBytes > 16)
        field.U16(layout.extensible ? kExtensibleCbSize : 0);
    if (layout.extensible) {
        const LONG valid = format.validBitsPerSample != 0 ? format.validBitsPerSample : format.bitsPerSample;
        field.U16(static_cast<WORD>(valid));
        field.U32(format.channelMask);
        field.SubFormat(format.formatTag);
    }
    if (layout.fact) {
        field.Tag("fact");
        field.U32(kFactBody);
        field.U32(frames < 0xFFFFFFFFULL ? static_cast<DWORD>(frames) : 0xFFFFFFFF);
    }
    field.Bytes(layout.metadata);
    field.Tag("data");
    field.U32(rf64 ? 0xFFFFFFFF : static_cast<DWORD>(data));
}

void CWavHeader::BuildHeader(BYTE *buffer, WORD formatTag, LONG samplesPerSec, LONG bitsPerSample, LONG channels,
                             DWORD dataSize, DWORD *length) const
{
    AudioFormat format;
    format.channels = channels;
    format.bitsPerSample = bitsPerSample;
    format.samplesPerSec = samplesPerSec;
    format.formatTag = formatTag;
    BuildWavHeader(buffer, PlanWavFile(format), dataSize);
    *length = kWavHeaderBytes;
}

HeaderSpans BecomeRf64(const WavFileLayout &layout)
{
    HeaderSpans steps = {{{20, kDs64Body}, {12, 4}, {0, 8}, {layout.dataSizeOffset, 4}}, 4};
    if (layout.fact)
        steps.spans[steps.count++] = {layout.factCountOffset, 4};
    return steps;
}

HeaderSpans Rf64Sizes(const WavFileLayout &layout)
{
    HeaderSpans steps = {{{20, kDs64Body}}, 1};
    if (layout.fact)
        steps.spans[steps.count++] = {layout.factCountOffset, 4};
    return steps;
}

WORD WavBlockAlign(const AudioFormat &format)
{
    return static_cast<WORD>(BlockAlignQuotient(format.bitsPerSample, format.channels));
}

LONGLONG WavBytesPerSecond(const AudioFormat &format)
{
    return static_cast<DWORD>(format.samplesPerSec) * static_cast<DWORD>(WavBlockAlign(format));
}

LONGLONG WavDataLimit(const WavFileLayout &layout)
{
    const LONGLONG frame = WavBlockAlign(layout.format) ? WavBlockAlign(layout.format) : 1;
    // Data of the limit's length, even, fits with its header; an odd length below it fits with
    // its pad byte.
    const LONGLONG room = layout.rf64Ready ? 0x7FFFFFFFFFFFFFFFLL - layout.headerBytes
                                           : 0xFFFFFFFFLL - (layout.headerBytes - 8);
    const LONGLONG limit = room & ~1LL;
    return limit / frame * frame;
}
