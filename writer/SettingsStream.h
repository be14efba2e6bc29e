// The writer's settings as the bytes IPersistStream saves and loads: one block, little-endian.
//
//   offset  size  field
//   0       4     "ZWWS"
//   4       4     version: 1
//   8       4     N, the bytes of the chunks that follow (at most kMaxSettingsChunkBytes)
//   12      N     chunks, each an id (4 ASCII bytes), its data's size (4) and the data
//   12 + N  4     CRC-32 (the IEEE polynomial, as zlib's crc32) of the bytes 0 .. 12 + N
//
// Version 1 holds two chunks, in this order, and nothing else:
//   "sets", 32 bytes: start time (8, signed), stop time (8, signed), large-file mode (4),
//           header layout (4), flush mode (4), IFileSinkFilter2's file mode (4);
//   "name", the output's name in UTF-16LE code units without a terminator (0 bytes: no
//           name), at most MAX_PATH characters.
// Version 2, saved when the writer has tags, adds a third chunk behind these two:
//   "meta", the tags (IWavWriterInfo): the number of INFO entries (4), each its id (4 ASCII
//           bytes), its text's length (4) and the text (UTF-8); then whether there is a "bext"
//           chunk (4: 0 or 1), the time reference (8), and the description, the originator and
//           the coding history, each its length (4) and its UTF-8 bytes.
// A writer without tags saves version 1, which a reader of version 2 still takes. A later
// version keeps the first 12 bytes and the CRC; readers refuse versions they do not know.
#pragma once

#include <cstddef>
#include <vector>

#include <windows.h>

#include "core/WriterSettings.h"

constexpr DWORD kSettingsVersion = 1;
constexpr DWORD kSettingsVersionWithTags = 2;
// The magic, the version and N.
constexpr size_t kSettingsPreambleBytes = 12;
constexpr size_t kSettingsCrcBytes = 4;
// The chunks of the longest version 1 block: "sets", and "name" with MAX_PATH characters that
// may each take two UTF-16 code units.
constexpr size_t kMaxSettingsChunkBytes = (8 + 32) + (8 + 2 * 2 * MAX_PATH);
// Version 2's: those and the longest "meta" chunk.
constexpr size_t kMaxSettingsChunkBytesWithTags =
    kMaxSettingsChunkBytes + 8 + 4 + kMaxInfoEntries * (8 + kMaxInfoTextBytes) + 4 + 8 +
    (4 + kBextDescriptionBytes) + (4 + kBextOriginatorBytes) + (4 + kMaxCodingHistoryBytes);

// The block for the settings (the sizes come from IsValid settings).
std::vector<BYTE> EncodeSettings(const WriterSettings &settings);

// From the preamble, the bytes still to read behind it (chunks and CRC). Refused: another
// magic, or N beyond its version's longest chunks (HRESULT_FROM_WIN32(ERROR_INVALID_DATA)), and
// a version other than 1 and 2 (HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH)).
HRESULT SettingsBytesToFollow(const BYTE (&preamble)[kSettingsPreambleBytes], size_t *count);

// The settings of a whole block (preamble included): a CRC that does not match, chunks that
// are not their version's (a "meta" chunk that does not end where its tags do among them),
// sizes that disagree, a name of odd length or over MAX_PATH characters,
// and values the writer's setters would refuse are HRESULT_FROM_WIN32(ERROR_INVALID_DATA),
// and *settings is not touched then.
HRESULT DecodeSettings(const std::vector<BYTE> &block, WriterSettings *settings);

// CRC-32 with the IEEE polynomial (reflected, initial and final value 0xFFFFFFFF), as zlib's.
DWORD SettingsCrc32(const BYTE *bytes, size_t count);
