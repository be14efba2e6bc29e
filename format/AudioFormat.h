// The audio format of a connection as the writer keeps it, apart from the writer itself: the
// arithmetic of the range and the header take it alone.
#pragma once

#include <windows.h>
#include <mmreg.h>

// The connection's audio format as the writer keeps it: header layout 0 is built from the
// first four values alone, layout 1 also from the last three. For a file, bitsPerSample is the
// samples' container (12-bit samples in 2 bytes are 16), so channels x bitsPerSample / 8 is
// blockAlign.
struct AudioFormat {
    LONG channels = 2;
    LONG bitsPerSample = 16;
    LONG samplesPerSec = 44100;
    WORD formatTag = WAVE_FORMAT_PCM; // WAVE_FORMAT_PCM or WAVE_FORMAT_IEEE_FLOAT for a file
    LONG blockAlign = 4;              // bytes of one frame of the stream: the unit of the range
    bool extensible = false;          // the connection's block is WAVE_FORMAT_EXTENSIBLE
    DWORD channelMask = 0;            // its speaker positions; 0 (none assigned) for a plain block
    LONG validBitsPerSample = 0;      // bits of each sample that carry audio; 0: all of the container's
};
