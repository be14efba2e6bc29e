// The sizes of the writer's WAV headers and the most data each layout describes: for the core,
// which writes them, and for the tool, which checks a range against them, cuts its first
// buffer to them and settles a file after a run. Constants and the arithmetic of the header's
// chunks only, so that any floor may include them.
#pragma once

#include <cstddef>
#include <cstdint>

// The canonical header of header layout 0: the data follow its 44 bytes. Its RIFF size, data
// + 36 + the pad byte behind data of odd length, must fit in 32 bits.
inline constexpr std::int64_t kWavHeaderBytes = 44;
inline constexpr std::int64_t kMaxWavDataBytes = 0xFFFFFFFFLL - 36 - 1;

// The RF64-ready header of header layout 0 (large-file mode 1): the data follow its 80 bytes.
// As a plain WAV file its RIFF size, data + 72 + the pad byte, must fit in 32 bits; past that
// the file is RF64.
inline constexpr std::int64_t kRf64ReadyHeaderBytes = 80;
inline constexpr std::int64_t kMaxRf64ReadyWavDataBytes = 0xFFFFFFFFLL - 72 - 1;

// The longest canonical header of header layout 1 (large-file mode 0): 80 bytes, a 40-byte
// extensible "fmt " chunk and a "fact" chunk; data + pad byte + 72 within 32 bits. A shorter
// header of that layout (float's 58, PCM's 44) describes a little more.
inline constexpr std::int64_t kMaxStreamLayoutWavDataBytes = 0xFFFFFFFFLL - 72 - 1;

// The longest header of any layout: RF64-ready with a 40-byte extensible "fmt " chunk and a
// "fact" chunk (header layout 1). Metadata chunks, when a file has any, come on top of it.
inline constexpr std::int64_t kMaxWavHeaderBytes = 116;

// The chunks of a header. Header layout 1 (the stream's own format) writes WAVE_FORMAT_EXTENSIBLE
// when the connection is extensible, has more than two channels, integer samples of more than
// 16 bits, or fewer valid bits (0: all) than its container; plain float gets an 18-byte fmt
// chunk (cbSize 0); both a fact chunk before the data, as readers expect of every tag but
// plain PCM. Header layout 0 has the 16-byte fmt chunk of the plain tag alone.
inline constexpr bool StreamLayoutIsExtensible(bool extensibleConnection, std::int64_t channels, bool isFloat,
                                               std::int64_t bitsPerSample, std::int64_t validBits)
{
    return extensibleConnection || channels > 2 || (!isFloat && bitsPerSample > 16) ||
           (validBits != 0 && validBits < bitsPerSample);
}

// The fmt chunk's body: 16, 18 or 40 bytes.
inline constexpr std::int64_t WavFmtBytes(bool streamLayout, bool extensible, bool isFloat)
{
    return !streamLayout ? 16 : extensible ? 40 : isFloat ? 18 : 16;
}

inline constexpr bool WavHasFact(bool streamLayout, bool extensible, bool isFloat)
{
    return streamLayout && (extensible || isFloat);
}

// The bytes before the data: "RIFF", its size and "WAVE"; in large-file mode 1 the 28-byte
// "JUNK" chunk; the fmt chunk; the fact chunk; the data chunk's id and size.
inline constexpr std::int64_t WavHeaderBytesOf(bool streamLayout, bool rf64Ready, bool extensible, bool isFloat)
{
    return 12 + (rf64Ready ? 8 + 28 : 0) + 8 + WavFmtBytes(streamLayout, extensible, isFloat) +
           (WavHasFact(streamLayout, extensible, isFloat) ? 8 + 4 : 0) + 8;
}

// Whether an RF64-ready file of headerBytes holding dataBytes (and the pad byte of odd data)
// is past the 32-bit RIFF size, and so RF64.
inline constexpr bool WavIsRf64Size(std::int64_t headerBytes, std::int64_t dataBytes)
{
    return dataBytes + (dataBytes & 1) + headerBytes - 8 > 0xFFFFFFFFLL;
}

// The metadata chunks between the format's chunks and "data" (WavMetadata.h), and the limits of
// their texts in bytes of UTF-8: an INFO text without its terminator, the number of INFO
// entries, and the "bext" chunk's description, originator and coding history.
inline constexpr std::size_t kMaxInfoTextBytes = 4096;
inline constexpr std::size_t kMaxInfoEntries = 64;
inline constexpr std::size_t kBextDescriptionBytes = 256;
inline constexpr std::size_t kBextOriginatorBytes = 32;
inline constexpr std::size_t kMaxCodingHistoryBytes = 16384;
// The "bext" chunk's body of version 1 before the coding history.
inline constexpr std::size_t kBextFixedBytes = 602;

// One INFO entry: its id and size, the text with its NUL terminator, the pad byte.
inline constexpr std::int64_t WavInfoEntryBytes(std::int64_t textBytes)
{
    return 8 + textBytes + 1 + ((textBytes + 1) & 1);
}

// The "LIST" chunk of form "INFO" around entries of entryBytes in all; none without entries.
inline constexpr std::int64_t WavInfoListBytes(std::int64_t entryBytes) { return entryBytes == 0 ? 0 : 12 + entryBytes; }

// The "bext" chunk with a coding history of historyBytes, padded.
inline constexpr std::int64_t WavBextChunkBytes(std::int64_t historyBytes)
{
    return 8 + static_cast<std::int64_t>(kBextFixedBytes) + historyBytes + (historyBytes & 1);
}
