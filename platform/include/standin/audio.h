// The wave format structures and tags, laid out byte for byte as on the platform (packed to
// one byte: WAVEFORMATEX is 18 bytes, WAVEFORMATEXTENSIBLE 40).
#pragma once

#include "types.h"
#include "com.h"

#pragma pack(push, 1)

// Describes a stream of samples by a tagged head, which a longer form embeds as its first member
// and follows with a channel mask and a GUID. A reader starts with wFormatTag, and cbSize tells
// how many further bytes belong to the format. The one-byte packing covers both structures, and a
// C++ build checks their sizes below.
typedef struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize; // bytes of format data that follow the structure
} WAVEFORMATEX;
typedef WAVEFORMATEX *PWAVEFORMATEX;
typedef WAVEFORMATEX *LPWAVEFORMATEX;
typedef const WAVEFORMATEX *LPCWAVEFORMATEX;

// cbSize in Format counts the bytes after the head: 40 - 18 = 22 when the structure is filled as
// it stands here.
typedef struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    union {
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    DWORD dwChannelMask;
    GUID SubFormat;
} WAVEFORMATEXTENSIBLE;
typedef WAVEFORMATEXTENSIBLE *PWAVEFORMATEXTENSIBLE;

#pragma pack(pop)

#ifdef __cplusplus
// Without the packing, the four-byte alignment of DWORD would round the 18 bytes up to 20 and
// shift what follows.
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX has the platform's layout");
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40, "WAVEFORMATEXTENSIBLE has the platform's layout");
#endif

#define WAVE_FORMAT_UNKNOWN ((WORD)0x0000)
#define WAVE_FORMAT_PCM ((WORD)0x0001)
#define WAVE_FORMAT_ADPCM ((WORD)0x0002)
#define WAVE_FORMAT_IEEE_FLOAT ((WORD)0x0003)
#define WAVE_FORMAT_ALAW ((WORD)0x0006)
#define WAVE_FORMAT_MULAW ((WORD)0x0007)
#define WAVE_FORMAT_MPEGLAYER3 ((WORD)0x0055)
#define WAVE_FORMAT_EXTENSIBLE ((WORD)0xFFFE)

// Speaker positions of WAVEFORMATEXTENSIBLE::dwChannelMask.
#define SPEAKER_FRONT_LEFT ((DWORD)0x1)
// The positions are single bits, combined with OR: front left and right give 0x3, and adding
// centre, low frequency and the back pair gives 0x3F.
#define SPEAKER_FRONT_RIGHT ((DWORD)0x2)
#define SPEAKER_FRONT_CENTER ((DWORD)0x4)
#define SPEAKER_LOW_FREQUENCY ((DWORD)0x8)
#define SPEAKER_BACK_LEFT ((DWORD)0x10)
#define SPEAKER_BACK_RIGHT ((DWORD)0x20)
#define SPEAKER_FRONT_LEFT_OF_CENTER ((DWORD)0x40)
#define SPEAKER_FRONT_RIGHT_OF_CENTER ((DWORD)0x80)
#define SPEAKER_BACK_CENTER ((DWORD)0x100)
#define SPEAKER_SIDE_LEFT ((DWORD)0x200)
#define SPEAKER_SIDE_RIGHT ((DWORD)0x400)
#define SPEAKER_TOP_CENTER ((DWORD)0x800)
#define SPEAKER_TOP_FRONT_LEFT ((DWORD)0x1000)
#define SPEAKER_TOP_FRONT_CENTER ((DWORD)0x2000)
#define SPEAKER_TOP_FRONT_RIGHT ((DWORD)0x4000)
#define SPEAKER_TOP_BACK_LEFT ((DWORD)0x8000)
#define SPEAKER_TOP_BACK_CENTER ((DWORD)0x10000)
#define SPEAKER_TOP_BACK_RIGHT ((DWORD)0x20000)
#define SPEAKER_ALL ((DWORD)0x80000000)
