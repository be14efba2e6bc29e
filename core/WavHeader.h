// The WAV file's header, all numbers little-endian. The canonical layout is 44 bytes: a "RIFF"
// chunk of form "WAVE" holding a 16-byte "fmt " chunk and one "data" chunk. The layout ready
// for RF64 is 80 bytes: a 28-byte "JUNK" chunk (the size of a "ds64" chunk) between "WAVE" and
// "fmt ", so the data starts at offset 80; once the data passes the 32-bit sizes, "RIFF"
// becomes "RF64", the "JUNK" chunk becomes "ds64" with the 64-bit RIFF size, data size and
// sample count, and the RIFF and data chunk sizes become 0xFFFFFFFF.
#pragma once

#include <windows.h>

#include "AudioFormat.h"
#include "WavLimits.h"

// A stretch of the file's header, written at its own offset.
struct HeaderSpan {
    DWORD offset;
    DWORD length;
};

class CWavHeader {
public:
    virtual ~CWavHeader() = default;

    // Writes the 44 header bytes into buffer (at least 44 bytes; no other byte is touched)
    // and 44 into *length. The block align is (bitsPerSample × channels) ÷ 8, truncated.
    void BuildHeader(BYTE *buffer, WORD formatTag, LONG samplesPerSec, LONG bitsPerSample, LONG channels,
                     DWORD dataSize, DWORD *length) const;
};

// The header's layout, chosen by the large-file mode when the file is opened.
enum class WavLayout {
    Canonical, // mode 0: 44 bytes, the data limited to what 32-bit sizes describe
    Rf64Ready, // mode 1: 80 bytes, a plain WAV file that becomes RF64 past the 32-bit sizes
};

// The layout of a large-file mode (0 or 1; the host's setting is checked where it is set).
WavLayout LayoutOfMode(LONG mode);

// The bytes before the data: 44 or 80.
DWORD WavHeaderBytes(WavLayout layout);

// Whether a file of this layout holding dataBytes is RF64.
bool IsRf64(WavLayout layout, LONGLONG dataBytes);

// Writes the 80 bytes of the RF64-ready header into buffer: a plain RIFF/WAVE with a "JUNK"
// chunk of zeros while the data fits its 32-bit sizes, otherwise RF64 with "ds64". The sample
// count is the data's whole frames of the header's block align (0 counts as 1).
void BuildRf64ReadyHeader(BYTE *buffer, const AudioFormat &format, LONGLONG dataBytes);

// The writes that turn a plain RF64-ready file into RF64, in this order: the "ds64" body while
// its chunk is still "JUNK", then the "ds64" id, then "RF64" with the RIFF size 0xFFFFFFFF, last
// the data chunk's size 0xFFFFFFFF. Whichever of them last reached the file, it is a valid WAV
// or RF64 file whose sizes were true at one of the header's updates.
inline constexpr HeaderSpan kBecomeRf64[] = {{20, 28}, {12, 4}, {0, 8}, {76, 4}};
// Once the file is RF64 only the "ds64" body changes.
inline constexpr HeaderSpan kRf64Sizes = {20, 28};

// The header's block align for a format (the low 16 bits of the truncated quotient).
WORD WavBlockAlign(const AudioFormat &format);

// The header's average bytes per second for a format: samples per second × block align, in
// unsigned 32-bit arithmetic as the field holds it.
LONGLONG WavBytesPerSecond(const AudioFormat &format);

// The most data bytes a file of this format and layout takes: whole frames (a block align of
// 0 counts as 1) within what the header can describe (for RF64, within 63 bits).
LONGLONG WavDataLimit(const AudioFormat &format, WavLayout layout = WavLayout::Canonical);
