#include "StorableFormat.h"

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

// Whether the header, which derives block align and byte rate from channels, bits and rate,
// describes the block's audio without a zero or a cut-off field.
bool HeaderCanCarry(const WAVEFORMATEX &wave)
{
    if (wave.nChannels == 0 || wave.wBitsPerSample == 0 || wave.nSamplesPerSec == 0 || wave.nBlockAlign == 0)
        return false;
    if (wave.nSamplesPerSec > kMaxSamplesPerSec)
        return false;
    const ULONGLONG headerBlockAlign = ULONGLONG{wave.nChannels} * wave.wBitsPerSample / 8;
    if (headerBlockAlign == 0 || headerBlockAlign > kMaxHeaderBlockAlign)
        return false;
    // Frames of another size than the header's (12-bit samples in 2 bytes, say) would be
    // misread by every reader of the file.
    if (headerBlockAlign != wave.nBlockAlign)
        return false;
    return headerBlockAlign * wave.nSamplesPerSec <= kMaxHeaderByteRate;
}

} // namespace

HRESULT ReadStorableFormat(const AM_MEDIA_TYPE *type, AudioFormat *format)
{
    if (!type || !format)
        return E_POINTER;
    if (!type->pbFormat || type->cbFormat < kBasicFormatBytes)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto &wave = *reinterpret_cast<const WAVEFORMATEX *>(type->pbFormat);
    const WORD tag = StoredFormatTag(*type, wave);
    if (tag == 0 || !HeaderCanCarry(wave))
        return VFW_E_TYPE_NOT_ACCEPTED;
    format->channels = wave.nChannels;
    format->bitsPerSample = wave.wBitsPerSample;
    format->samplesPerSec = static_cast<LONG>(wave.nSamplesPerSec);
    format->formatTag = tag;
    return S_OK;
}
