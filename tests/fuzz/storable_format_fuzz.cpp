// The media-type check with arbitrary types and format blocks.
//
// Threat model: an upstream filter offers the input pin any media type at all during the
// connection; its format block has whatever size and content the filter chose (the block is
// exactly cbFormat bytes long, or missing). The check must read nothing outside the block,
// answer only S_OK or VFW_E_TYPE_NOT_ACCEPTED, leave the format untouched on refusal, and
// accept only formats whose channels and rate the 44-byte header carries unchanged, whose
// bits are the block's (or the whole bytes that hold them), with a block align and a byte
// rate that fit the header's fields. A format accepted from a plain block must be
// accepted alike when it comes as the sub-format of WAVE_FORMAT_EXTENSIBLE.
//
// Input layout:
//   byte 0          flags: bit 0 set = pbFormat is null (cbFormat still counts the block)
//   bytes 1..16     majortype, as the GUID's 16 bytes in memory order
//   bytes 17..32    subtype
//   bytes 33..48    formattype
//   bytes 49..      the format block, cbFormat = its length (a heap copy of exactly that size)
// A shorter input is padded with zeros up to byte 49.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filter/StorableFormat.h"
#include "format/WavHeader.h"

namespace {

void Require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "media type check: %s\n", what);
        std::abort();
    }
}

constexpr size_t kTypeBytes = 49;

uint32_t U32(const BYTE *b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }
uint16_t U16(const BYTE *b) { return uint16_t(b[0] | b[1] << 8); }

bool SameFormat(const AudioFormat &a, const AudioFormat &b)
{
    return a.channels == b.channels && a.bitsPerSample == b.bitsPerSample && a.samplesPerSec == b.samplesPerSec &&
           a.formatTag == b.formatTag && a.blockAlign == b.blockAlign;
}

// A sentinel no check would write: refusal must leave it as it is.
AudioFormat Sentinel() { return AudioFormat{-7, -9, -11, 0xBEEF, -13}; }

// Every accepted format keeps the block's channels and rate.
void CheckChannelsAndRate(const AudioFormat &format, const BYTE *block)
{
    Require(format.channels == U16(block + 2), "channels unchanged");
    Require(format.samplesPerSec >= 0 && uint32_t(format.samplesPerSec) == U32(block + 4), "rate unchanged");
}

// A format accepted for a file must be one the 44-byte header describes exactly.
void CheckHeaderCarries(const AudioFormat &format, const BYTE *block)
{
    Require(format.formatTag == WAVE_FORMAT_PCM || format.formatTag == WAVE_FORMAT_IEEE_FLOAT, "a stored tag");
    CheckChannelsAndRate(format, block);
    // The bits as given, or as the whole bytes that hold them (12-bit samples in 16 bits).
    const LONG bits = U16(block + 14);
    Require(format.bitsPerSample == bits || format.bitsPerSample == (bits + 7) / 8 * 8, "bits or their container");
    Require(format.channels > 0 && format.bitsPerSample > 0 && format.samplesPerSec > 0, "no zero field");

    BYTE header[44];
    DWORD length = 0;
    CWavHeader().BuildHeader(header, format.formatTag, format.samplesPerSec, format.bitsPerSample, format.channels, 0,
                             &length);
    Require(length == 44, "a 44-byte header");
    const uint64_t blockAlign = uint64_t(format.channels) * uint64_t(format.bitsPerSample) / 8;
    Require(blockAlign > 0 && U16(header + 32) == blockAlign, "the header's block align is exact");
    Require(format.blockAlign == LONG(blockAlign), "the stream's frame is the header's block align");
    Require(U32(header + 28) == blockAlign * uint64_t(format.samplesPerSec), "the header's byte rate is exact");
    Require(U16(header + 22) == format.channels && U16(header + 34) == format.bitsPerSample &&
                U32(header + 24) == uint32_t(format.samplesPerSec) && U16(header + 20) == format.formatTag,
            "the header carries the format");
}

// The same audio as a WAVE_FORMAT_EXTENSIBLE block with the matching sub-format.
void CheckExtensibleAlike(const AM_MEDIA_TYPE &plain, const FormatNeeds &needs, const AudioFormat &accepted)
{
    WAVEFORMATEXTENSIBLE extensible = {};
    std::memcpy(&extensible.Format, plain.pbFormat, 16);
    extensible.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    extensible.Format.cbSize = 22;
    extensible.Samples.wValidBitsPerSample = extensible.Format.wBitsPerSample;
    extensible.SubFormat = accepted.formatTag == WAVE_FORMAT_PCM ? MEDIASUBTYPE_PCM : MEDIASUBTYPE_IEEE_FLOAT;
    std::vector<BYTE> block(sizeof extensible);
    std::memcpy(block.data(), &extensible, sizeof extensible);
    AM_MEDIA_TYPE type = plain;
    type.cbFormat = ULONG(block.size());
    type.pbFormat = block.data();
    AudioFormat format = Sentinel();
    Require(ReadStorableFormat(&type, needs, &format) == S_OK, "the extensible form is accepted too");
    Require(SameFormat(format, accepted), "the extensible form gives the same format");
}

// Checks the type for one output and the properties of the answer; whether it was accepted.
bool Check(const AM_MEDIA_TYPE &type, const FormatNeeds &needs)
{
    AudioFormat format = Sentinel();
    const HRESULT hr = ReadStorableFormat(&type, needs, &format);
    Require(hr == S_OK || hr == VFW_E_TYPE_NOT_ACCEPTED, "the result is S_OK or VFW_E_TYPE_NOT_ACCEPTED");
    if (hr != S_OK) {
        Require(SameFormat(format, Sentinel()), "a refusal leaves the format untouched");
        return false;
    }
    Require(type.pbFormat != nullptr && type.cbFormat >= 16, "accepted only with a whole basic block");
    AudioFormat again = Sentinel();
    Require(ReadStorableFormat(&type, needs, &again) == S_OK && SameFormat(again, format), "the same answer twice");
    CheckChannelsAndRate(format, type.pbFormat);
    if (!needs.toSink || needs.rangeSet)
        Require(format.blockAlign > 0, "a range counts whole frames");
    if (!needs.toSink) {
        CheckHeaderCarries(format, type.pbFormat);
        if (U16(type.pbFormat) != WAVE_FORMAT_EXTENSIBLE)
            CheckExtensibleAlike(type, needs, format);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    BYTE fixed[kTypeBytes] = {};
    std::memcpy(fixed, data, size < kTypeBytes ? size : kTypeBytes);
    const size_t blockSize = size > kTypeBytes ? size - kTypeBytes : 0;
    // A heap block of exactly its size, so that a read past it is caught.
    std::vector<BYTE> block(data + (size > kTypeBytes ? kTypeBytes : size), data + size);

    AM_MEDIA_TYPE type = {};
    std::memcpy(&type.majortype, fixed + 1, 16);
    std::memcpy(&type.subtype, fixed + 17, 16);
    std::memcpy(&type.formattype, fixed + 33, 16);
    type.cbFormat = ULONG(blockSize);
    const bool nullBlock = fixed[0] & 1;
    type.pbFormat = nullBlock || block.empty() ? nullptr : block.data();

    const FormatNeeds forFile{false, false}, forSinkWithRange{true, true}, forSink{true, false};
    const bool file = Check(type, forFile);
    const bool sinkWithRange = Check(type, forSinkWithRange);
    const bool sink = Check(type, forSink);
    Require(!file || sinkWithRange, "a sink with a range takes what a file takes");
    Require(!sinkWithRange || sink, "a sink without a range takes what it takes with one");
    return 0;
}
