/*
 * Builds wave formats and the media types that carry them. Wave copies the format into the type's
 * own vector and sets the matching GUIDs; the type's pointer and size are filled in only by Get.
 */
#include "tests/support/TestMedia.h"

#include <cstddef>
#include <cstring>

namespace {

// The subtype GUID the platform derives from a wave format tag.
GUID SubtypeOfTag(WORD tag)
{
    return {tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

} // namespace

WAVEFORMATEX WaveFormat(WORD formatTag, WORD channels, DWORD samplesPerSec, WORD bitsPerSample)
{
    WAVEFORMATEX format{};
    format.wFormatTag = formatTag;
    format.nChannels = channels;
    format.nSamplesPerSec = samplesPerSec;
    format.wBitsPerSample = bitsPerSample;
    // 16-bit stereo gives 2 * 16 / 8 = 4 bytes, and at 44100 Hz 176400 bytes a second.
    format.nBlockAlign = static_cast<WORD>(channels * bitsPerSample / 8);
    format.nAvgBytesPerSec = samplesPerSec * format.nBlockAlign;
    format.cbSize = 0;
    return format;
}

TestMediaType TestMediaType::Wave(const WAVEFORMATEX &format)
{
    TestMediaType wave;
    const auto *block = reinterpret_cast<const BYTE *>(&format);
    // The cbSize extra bytes must lie directly behind the structure in the caller's memory.
    wave.format.assign(block, block + sizeof(WAVEFORMATEX) + format.cbSize);
    wave.type.majortype = MEDIATYPE_Audio;
    wave.type.subtype = SubtypeOfTag(format.wFormatTag);
    // A block too short to hold the sub-format keeps the subtype made from the tag.
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
        wave.format.size() >= sizeof(WAVEFORMATEXTENSIBLE))
        std::memcpy(&wave.type.subtype, block + offsetof(WAVEFORMATEXTENSIBLE, SubFormat),
                    sizeof(GUID));
    wave.type.formattype = FORMAT_WaveFormatEx;
    wave.type.bFixedSizeSamples = TRUE;
    wave.type.lSampleSize = format.nBlockAlign;
    return wave;
}

const AM_MEDIA_TYPE *TestMediaType::Get()
{
    // Set anew on each call, since changing the vector may move its bytes.
    type.cbFormat = static_cast<ULONG>(format.size());
    type.pbFormat = format.empty() ? nullptr : format.data();
    return &type;
}
