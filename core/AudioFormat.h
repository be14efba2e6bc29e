// The audio format of a connection as the writer keeps it, apart from the writer itself: the
// arithmetic of the range and the header take it alone.
#pragma once

#include <windows.h>
#include <mmreg.h>

// The connection's audio format as the writer keeps it: the header of the WAV file is built
// from the first four values alone. For a file, bitsPerSample is the samples' container (12-bit
// samples in 2 bytes are 16), so channels x bitsPerSample / 8 is blockAlign.
struct AudioFormat {
    LONG channels = 2;
    LONG bitsPerSample = 16;
    LONG samplesPerSec = 44100;
    WORD formatTag = WAVE_FORMAT_PCM; // WAVE_FORMAT_PCM or WAVE_FORMAT_IEEE_FLOAT for a file
    LONG blockAlign = 4;              // bytes of one frame of the stream: the unit of the range
};
