// Formats and media types for the tests: a WAVEFORMATEX from its four numbers, and an
// AM_MEDIA_TYPE that owns its format block.
#pragma once

#include <vector>

#include <windows.h>
#include <dshow.h>
#include <mmreg.h>

// A WAVEFORMATEX with the block align and byte rate of the other fields, cbSize 0.
WAVEFORMATEX WaveFormat(WORD formatTag, WORD channels, DWORD samplesPerSec, WORD bitsPerSample);

// A media type that owns its format block; the fields are free for a test to spoil.
struct TestMediaType {
    AM_MEDIA_TYPE type{};     // pbFormat and cbFormat are taken from `format` by Get
    std::vector<BYTE> format; // the format block; empty: none

    // Audio, the subtype of the format tag (the sub-format of WAVE_FORMAT_EXTENSIBLE),
    // FORMAT_WaveFormatEx, and the structure with its cbSize bytes as the block.
    static TestMediaType Wave(const WAVEFORMATEX &format);
    // The type with pbFormat pointing into `format` (null when empty); valid until changed.
    const AM_MEDIA_TYPE *Get();
};
