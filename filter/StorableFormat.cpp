#include "filter/StorableFormat.h"

#include <cstddef>

// The format block is read in the platform's byte layout, whatever the compiler's packing.
static_assert(offsetof(WAVEFORMATEX, nChannels) == 2 && offsetof(WAVEFORMATEX, nSamplesPerSec) == 4 &&
                  offsetof(WAVEFORMATEX, nBlockAlign) == 12 && offsetof(WAVEFORMATEX, wBitsPerSample) == 14,
              "WAVEFORMATEX must have the platform's layout");
static_assert(offsetof(WAVEFORMATEXTENSIBLE, SubFormat) == 24 && sizeof(WAVEFORMATEXTENSIBLE) == 40,
              "WAVEFORMATEXTENSIBLE must have the platform's layout");

namespace {

// Bytes of a WAVEFORMATEX up to and including wBitsPerSample: what is read of every block.
constexpr ULONG kBasicFormatBytes = 16;
// Bytes of a WAVEFORMATEXTENSIBLE up to and including its sub-format.
constexpr ULONG kExtensibleFormatBytes = sizeof(WAVEFORMATEXTENSIBLE);

constexpr ULONGLONG kMaxHeaderBlockAlign = 0xFFFF;     // a 16-bit field of the header
constexpr ULONGLONG kMaxHeaderBits = 0xFFFF;           // a 16-bit field of the header
constexpr ULONGLONG kMaxHeaderByteRate = 0xFFFFFFFF;   // a 32-bit field of the header
constexpr DWORD kMaxSamplesPerSec = 0x7FFFFFFF;        // the writer keeps a signed 32-bit rate

// The tag the header gets for the block's format, or 0 for a format that is not stored.
WORD StoredFormatTag(const AM_MEDIA_TYPE &type, const WAVEFORMATEX &wave)
{
    switch (wave.wFormatTag) {
    case WAVE_FORMAT_PCM:
        return WAVE_FORMAT_PCM;
    case WAVE_FORMAT_IEEE_FLOAT:
        return WAVE_FORMAT_IEEE_FLOAT;
    case WAVE_FORMAT_EXTENSIBLE: {
        if (type.cbFormat < kExtensibleFormatBytes)
            return 0;
        const GUID &subFormat = reinterpret_cast<const WAVEFORMATEXTENSIBLE *>(type.pbFormat)->SubFormat;
        if (subFormat == MEDIASUBTYPE_PCM)
            return WAVE_FORMAT_PCM;
        if (subFormat == MEDIASUBTYPE_IEEE_FLOAT)
            return WAVE_FORMAT_IEEE_FLOAT;
        return 0;
    }
    default:
        return 0;
    }
}

// Bytes that hold one sample of a number of bits: the container.
ULONGLONG ContainerBytes(WORD bits) { return (ULONGLONG{bits} + 7) / 8; }

// The stream's frame: the block's own, or channels x containers when it gives 0.
ULONGLONG FrameBytes(const WAVEFORMATEX &wave)
{
    return wave.nBlockAlign != 0 ? wave.nBlockAlign : wave.nChannels * ContainerBytes(wave.wBitsPerSample);
}

// Whether the header, which derives block align and byte rate from channels, container bits
// and rate, describes the block's audio without a zero or a cut-off field. Frames that are not
// channels x whole-byte containers (two 12-bit samples in 3 bytes, say) would be misread by
// every reader of the file.
bool HeaderCanCarry(const WAVEFORMATEX &wave)
{
    // The container's bits go into the header's 16-bit field: 65529 bits and more round up
    // past it.
    if (wave.wBitsPerSample == 0 || ContainerBytes(wave.wBitsPerSample) * 8 > kMaxHeaderBits)
        return false;
    const ULONGLONG headerBlockAlign = wave.nChannels * ContainerBytes(wave.wBitsPerSample);
    if (headerBlockAlign > kMaxHeaderBlockAlign || FrameBytes(wave) != headerBlockAlign)
        return false;
    return headerBlockAlign * wave.nSamplesPerSec <= kMaxHeaderByteRate;
}

} // namespace

HRESULT ReadStorableFormat(const AM_MEDIA_TYPE *type, const FormatNeeds &needs, AudioFormat *format)
{
    if (!type || !format)
        return E_POINTER;
    if (!type->pbFormat || type->cbFormat < kBasicFormatBytes)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto &wave = *reinterpret_cast<const WAVEFORMATEX *>(type->pbFormat);
    if (wave.nChannels == 0 || wave.nSamplesPerSec == 0 || wave.nSamplesPerSec > kMaxSamplesPerSec)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const WORD tag = StoredFormatTag(*type, wave);
    // A file's header holds PCM or float only; a sink's bytes need it only when a range counts
    // their frames.
    const bool needsFrames = !needs.toSink || needs.rangeSet;
    if (needsFrames && (tag == 0 || FrameBytes(wave) == 0))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (!needs.toSink && !HeaderCanCarry(wave))
        return VFW_E_TYPE_NOT_ACCEPTED;
    format->channels = wave.nChannels;
    format->bitsPerSample = needs.toSink ? wave.wBitsPerSample : static_cast<LONG>(ContainerBytes(wave.wBitsPerSample) * 8);
    format->samplesPerSec = static_cast<LONG>(wave.nSamplesPerSec);
    format->formatTag = tag != 0 ? tag : wave.wFormatTag;
    format->blockAlign = static_cast<LONG>(FrameBytes(wave));
    // What header layout 1 keeps of the block: the extensible block's speaker positions and
    // valid bits (those the block gives within its bits), the plain block's bits.
    const bool extensible = wave.wFormatTag == WAVE_FORMAT_EXTENSIBLE && type->cbFormat >= kExtensibleFormatBytes;
    const auto *extended = reinterpret_cast<const WAVEFORMATEXTENSIBLE *>(type->pbFormat);
    const WORD valid = extensible ? extended->Samples.wValidBitsPerSample : 0;
    format->extensible = extensible;
    format->channelMask = extensible ? extended->dwChannelMask : 0;
    format->validBitsPerSample = valid != 0 && valid <= wave.wBitsPerSample ? valid : wave.wBitsPerSample;
    return S_OK;
}
