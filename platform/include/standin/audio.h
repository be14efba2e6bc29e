// The wave format structures and tags, laid out byte for byte as on the platform (packed to
// one byte: WAVEFORMATEX is 18 bytes, WAVEFORMATEXTENSIBLE 40).
#pragma once

#include "types.h"
#include "com.h"

#pragma pack(push, 1)

// The members add up to 2+2+4+4+2+2+2 = 18 bytes; with natural alignment the DWORDs would round
// the size up to 20, and format data read from behind cbSize would start two bytes late.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    // For PCM this is nChannels * wBitsPerSample / 8: 16-bit stereo gives 4, and at 48000 Hz
    // nAvgBytesPerSec is then 192000.
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize; // bytes of format data that follow the structure
};
using PWAVEFORMATEX = WAVEFORMATEX *;
using LPWAVEFORMATEX = WAVEFORMATEX *;
using LPCWAVEFORMATEX = const WAVEFORMATEX *;

// Format.cbSize covers what follows the first 18 bytes, so it is at least 22 here (40 - 18); check
// it before casting a WAVEFORMATEX pointer to this type.
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    // One WORD with three readings; for PCM it is the valid bits, such as 24 in a 32-bit
    // container.
    union {
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    DWORD dwChannelMask;
    GUID SubFormat;
};
using PWAVEFORMATEXTENSIBLE = WAVEFORMATEXTENSIBLE *;

#pragma pack(pop)

static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX has the platform's layout");
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40, "WAVEFORMATEXTENSIBLE has the platform's layout");

constexpr WORD WAVE_FORMAT_UNKNOWN = 0x0000;
constexpr WORD WAVE_FORMAT_PCM = 0x0001;
constexpr WORD WAVE_FORMAT_ADPCM = 0x0002;
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 0x0003;
constexpr WORD WAVE_FORMAT_ALAW = 0x0006;
constexpr WORD WAVE_FORMAT_MULAW = 0x0007;
constexpr WORD WAVE_FORMAT_MPEGLAYER3 = 0x0055;
// The tag gives no encoding itself: SubFormat does.
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Speaker positions of WAVEFORMATEXTENSIBLE::dwChannelMask.
constexpr DWORD SPEAKER_FRONT_LEFT = 0x1;
constexpr DWORD SPEAKER_FRONT_RIGHT = 0x2;
constexpr DWORD SPEAKER_FRONT_CENTER = 0x4;
constexpr DWORD SPEAKER_LOW_FREQUENCY = 0x8;
constexpr DWORD SPEAKER_BACK_LEFT = 0x10;
// The first six positions together are 0x3F, the usual 5.1 mask; plain stereo is 0x3.
constexpr DWORD SPEAKER_BACK_RIGHT = 0x20;
constexpr DWORD SPEAKER_FRONT_LEFT_OF_CENTER = 0x40;
constexpr DWORD SPEAKER_FRONT_RIGHT_OF_CENTER = 0x80;
constexpr DWORD SPEAKER_BACK_CENTER = 0x100;
constexpr DWORD SPEAKER_SIDE_LEFT = 0x200;
constexpr DWORD SPEAKER_SIDE_RIGHT = 0x400;
constexpr DWORD SPEAKER_TOP_CENTER = 0x800;
constexpr DWORD SPEAKER_TOP_FRONT_LEFT = 0x1000;
constexpr DWORD SPEAKER_TOP_FRONT_CENTER = 0x2000;
constexpr DWORD SPEAKER_TOP_FRONT_RIGHT = 0x4000;
constexpr DWORD SPEAKER_TOP_BACK_LEFT = 0x8000;
constexpr DWORD SPEAKER_TOP_BACK_CENTER = 0x10000;
constexpr DWORD SPEAKER_TOP_BACK_RIGHT = 0x20000;
constexpr DWORD SPEAKER_ALL = 0x80000000;
