// The WAV file's header, all numbers little-endian. A "RIFF" chunk of form "WAVE" holds a
// "fmt " chunk, in header layout 1 for float and extensible a "fact" chunk with the sample
// count, and one
// "data" chunk; data of odd length is followed by a pad byte, which the RIFF size counts and
// the data size does not. Header layout 0 has the 16-byte "fmt " of the plain PCM or float tag
// (44 bytes in all); header layout 1 the stream's own format: WAVE_FORMAT_EXTENSIBLE (40 bytes,
// the channel mask, valid bits and sub-format) when the plain tags cannot say it, or an 18-byte
// "fmt " for plain float. Large-file mode 1 puts a 28-byte "JUNK" chunk (the size of a "ds64"
// chunk) between "WAVE" and "fmt "; once the data passes the 32-bit sizes, "RIFF" becomes
// "RF64", the "JUNK" chunk becomes "ds64" with the 64-bit RIFF size, data size and sample
// count, and the RIFF and data chunk sizes become 0xFFFFFFFF. The metadata chunks, when there
// are any ("LIST"/"INFO", "bext": WavMetadata.h), lie between the format's chunks and "data".
#pragma once

#include <vector>

#include <windows.h>

#include "format/AudioFormat.h"
#include "format/WavLimits.h"
#include "WavWriterInterfaces.h"

// The header's layout for one file, chosen when it is opened and kept for its life: where
// each chunk lies and what it holds.
struct WavFileLayout {
    AudioFormat format;      // the connection's format the file was opened for
    bool rf64Ready = false;  // large-file mode 1: the "JUNK" chunk that can become "ds64"
    bool extensible = false; // the "fmt " chunk is WAVE_FORMAT_EXTENSIBLE
    DWORD fmtBytes = 16;     // 16, 18 (plain float in header layout 1) or 40 (extensible)
    bool fact = false;       // a "fact" chunk (every float or extensible file of header layout 1)
    DWORD factCountOffset = 0; // where the fact chunk's sample count lies
    DWORD metadataOffset = 36; // where the metadata chunks begin (right before "data")
    std::vector<BYTE> metadata; // the metadata chunks' bytes (BuildMetadataChunks); none: empty
    DWORD dataSizeOffset = 40; // where the data chunk's size lies
    DWORD headerBytes = 44;    // the bytes before the data: the data's offset
};

// The layout of a file for a format, a header layout (ZELVO_HEADER_LAYOUT_CANONICAL or
// ZELVO_HEADER_LAYOUT_STREAM) and a large-file mode (0 or 1); both are checked where they are
// set. Layout 1 is extensible when the connection is, or has
// more than two channels, or integer samples of more than 16 bits, or valid bits below its
// container; it has a fact chunk when it is extensible or float. The metadata chunks move the
// data's offset by their length.
WavFileLayout PlanWavFile(const AudioFormat &format, LONG headerLayout = ZELVO_HEADER_LAYOUT_CANONICAL,
                          LONG largeFileMode = ZELVO_LARGE_FILE_WAV, const std::vector<BYTE> &metadata = {});

// Writes the layout's header for dataBytes of data into buffer (headerBytes of it: at most
// kMaxWavHeaderBytes and the metadata chunks; no other byte is touched): a plain RIFF/WAVE while the data fits its
// 32-bit sizes (an RF64-ready "JUNK" chunk of zeros), otherwise RF64 with "ds64". The sample
// counts are the data's whole frames of the header's block align (0 counts as 1); the fact
// chunk's 32-bit count reads 0xFFFFFFFF once it cannot hold them.
void BuildWavHeader(BYTE *buffer, const WavFileLayout &layout, LONGLONG dataBytes);

class CWavHeader {
public:
    virtual ~CWavHeader() = default;

    // Writes the 44 header bytes of header layout 0 into buffer (at least 44 bytes; no other
    // byte is touched) and 44 into *length. The block align is (bitsPerSample × channels) ÷ 8,
    // truncated; the RIFF size counts the pad byte behind data of odd length.
    void BuildHeader(BYTE *buffer, WORD formatTag, LONG samplesPerSec, LONG bitsPerSample, LONG channels,
                     DWORD dataSize, DWORD *length) const;
};

// Whether a file of this layout holding dataBytes is RF64.
bool IsRf64(const WavFileLayout &layout, LONGLONG dataBytes);

// A stretch of the file's header, written at its own offset.
struct HeaderSpan {
    DWORD offset;
    DWORD length;
};

// Header writes in their order: at most five.
struct HeaderSpans {
    HeaderSpan spans[5];
    int count;
    const HeaderSpan *begin() const { return spans; }
    const HeaderSpan *end() const { return spans + count; }
};

// The writes that turn a plain RF64-ready file into RF64, in this order: the "ds64" body while
// its chunk is still "JUNK", then the "ds64" id, then "RF64" with the RIFF size 0xFFFFFFFF,
// then the data chunk's size 0xFFFFFFFF, last the fact chunk's count. Whichever of them last
// reached the file, it is a valid WAV or RF64 file whose sizes were true at one of the
// header's updates (a fact count behind the others is an earlier, smaller one).
HeaderSpans BecomeRf64(const WavFileLayout &layout);
// Once the file is RF64 only the "ds64" body changes, and the fact count after it.
HeaderSpans Rf64Sizes(const WavFileLayout &layout);

// The header's block align for a format (the low 16 bits of the truncated quotient).
WORD WavBlockAlign(const AudioFormat &format);

// The header's average bytes per second for a format: samples per second × block align, in
// unsigned 32-bit arithmetic as the field holds it.
LONGLONG WavBytesPerSecond(const AudioFormat &format);

// The most data bytes a file of this layout takes: whole frames (a block align of 0 counts as
// 1) whose data and pad byte the header can describe (for RF64, within 63 bits of file).
LONGLONG WavDataLimit(const WavFileLayout &layout);
