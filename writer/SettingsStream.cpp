/*
 * Packs the writer's settings into one little-endian block and unpacks them again. EncodeSettings
 * appends preamble, chunks and CRC to a single byte vector, so every size is computed before its
 * data goes in. Reading takes two steps: SettingsBytesToFollow learns the rest of the length from
 * the first 12 bytes, then DecodeSettings checks length and CRC, walks the chunks with TakeChunk
 * and reads the tags through CMetaReader. The writing and reading sides share no field table, so a
 * change to the order or size of a field must be made in both.
 */
#include "writer/SettingsStream.h"

#include <cstring>
#include <string>

#include "core/WavWriterCore.h"

namespace {

constexpr BYTE kMagic[4] = {'Z', 'W', 'W', 'S'};
constexpr BYTE kSetsId[4] = {'s', 'e', 't', 's'};
constexpr BYTE kNameId[4] = {'n', 'a', 'm', 'e'};
constexpr BYTE kMetaId[4] = {'m', 'e', 't', 'a'};
// Two 8-byte times and four 4-byte values: 2 * 8 + 4 * 4 = 32. The offsets DecodeSettings reads at
// rely on it.
constexpr DWORD kSetsBytes = 32;

// The one answer for every structural fault; only an unknown version gets a different code.
const HRESULT kDamaged = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

void Put32(std::vector<BYTE> *out, DWORD value)
{
    // Shifting makes the order independent of the machine: 0x01020304 goes out as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(static_cast<BYTE>(value >> shift));
}

void Put64(std::vector<BYTE> *out, LONGLONG value)
{
    // Unsigned before the shift, so that a negative time keeps its bit pattern: -1 becomes eight
    // bytes of 0xFF.
    Put32(out, static_cast<DWORD>(static_cast<ULONGLONG>(value)));
    Put32(out, static_cast<DWORD>(static_cast<ULONGLONG>(value) >> 32));
}

void PutId(std::vector<BYTE> *out, const BYTE (&id)[4]) { out->insert(out->end(), id, id + 4); }

// The top byte is widened first: as an int, 0x80 or more shifted by 24 would run into the sign
// bit.
DWORD Get32(const BYTE *in) { return in[0] | in[1] << 8 | in[2] << 16 | static_cast<DWORD>(in[3]) << 24; }

LONGLONG Get64(const BYTE *in)
{
    // The high half must be 64 bits wide before it is shifted by 32.
    return static_cast<LONGLONG>(Get32(in) | static_cast<ULONGLONG>(Get32(in + 4)) << 32);
}

// The name's UTF-16 code units: a WCHAR beyond 16 bits (natively WCHAR is UTF-32) becomes a
// surrogate pair.
std::vector<WORD> Utf16Of(const std::wstring &name)
{
    std::vector<WORD> units;
    for (const WCHAR c : name) {
        const auto value = static_cast<DWORD>(c);
        // Example: 0x1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give 0xD83D and its lower
        // ten, 0x200, give 0xDE00. With a 16-bit WCHAR this branch is not reached, and existing
        // pairs pass through unit by unit.
        if (value > 0xFFFF) {
            units.push_back(static_cast<WORD>(0xD800 + ((value - 0x10000) >> 10)));
            units.push_back(static_cast<WORD>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<WORD>(value));
        }
    }
    return units;
}

// The name from its UTF-16 code units: where WCHAR is wider, a surrogate pair is one WCHAR.
std::wstring NameOf(const std::vector<WORD> &units)
{
    std::wstring name;
    for (size_t i = 0; i < units.size(); ++i) {
        const DWORD unit = units[i];
        // An unpaired surrogate is not refused: it is kept as a single character.
        const bool pair = sizeof(WCHAR) > 2 && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
                          units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (pair) {
            name.push_back(static_cast<WCHAR>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else {
            name.push_back(static_cast<WCHAR>(unit));
        }
    }
    return name;
}

// The chunk at *offset of the chunks' bytes, if it has that id; *offset moves behind it.
bool TakeChunk(const std::vector<BYTE> &block, size_t end, const BYTE (&id)[4], size_t *offset, const BYTE **data,
               DWORD *size)
{
    // *offset never passes end, so the subtraction cannot wrap; 8 is the id and the size field.
    if (end - *offset < 8 || std::memcmp(block.data() + *offset, id, 4) != 0)
        return false;
    *size = Get32(block.data() + *offset + 4);
    // Compared by subtraction, as a huge size from the block could overflow a sum. On failure
    // *offset has not moved, though *size may be written.
    if (end - *offset - 8 < *size)
        return false;
    *data = block.data() + *offset + 8;
    *offset += 8 + *size;
    return true;
}

// The length counts bytes of the text, not characters.
void PutText(std::vector<BYTE> *out, const std::string &text)
{
    Put32(out, static_cast<DWORD>(text.size()));
    out->insert(out->end(), text.begin(), text.end());
}

// The "meta" chunk's data.
std::vector<BYTE> MetaOf(const WavMetadata &tags)
{
    std::vector<BYTE> meta;
    Put32(&meta, static_cast<DWORD>(tags.info.size()));
    for (const WavInfoEntry &entry : tags.info) {
        meta.insert(meta.end(), entry.id, entry.id + 4);
        PutText(&meta, entry.text);
    }
    // The broadcast fields follow even when the flag is 0, so that ReadMeta can read the same
    // sequence in either case.
    Put32(&meta, tags.broadcast ? 1 : 0);
    Put64(&meta, static_cast<LONGLONG>(tags.bext.timeReference));
    PutText(&meta, tags.bext.description);
    PutText(&meta, tags.bext.originator);
    PutText(&meta, tags.bext.codingHistory);
    return meta;
}

// Reads the "meta" chunk's fields in order; false at the first that does not fit.
class CMetaReader {
public:
    CMetaReader(const BYTE *data, DWORD size) : next(data), left(size) {}
    // Take has already moved next behind the field, so the value is read by looking back from it;
    // the comma makes the result true whatever the value is.
    bool U32(DWORD *value) { return Take(4) && (*value = Get32(next - 4), true); }
    bool U64(ULONGLONG *value) { return Take(8) && (*value = static_cast<ULONGLONG>(Get64(next - 8)), true); }
    bool Id(char (&id)[4]) { return Take(4) && (std::memcpy(id, next - 4, 4), true); }
    bool Text(std::string *text)
    {
        DWORD length = 0;
        // The length comes from the block, so Take must confirm that many bytes remain before they
        // are copied.
        if (!U32(&length) || !Take(length))
            return false;
        text->assign(reinterpret_cast<const char *>(next - length), length);
        return true;
    }
    bool AtEnd() const { return left == 0; }

private:
    // Either the whole count is available and consumed, or nothing moves.
    bool Take(DWORD count)
    {
        if (left < count)
            return false;
        next += count;
        left -= count;
        return true;
    }
    const BYTE *next;
    DWORD left;
};

bool ReadMeta(const BYTE *data, DWORD size, WavMetadata *tags)
{
    CMetaReader in(data, size);
    DWORD entries = 0;
    // Checked before the loop, so that a false count cannot make the list grow beyond its limit.
    if (!in.U32(&entries) || entries > kMaxInfoEntries)
        return false;
    for (DWORD i = 0; i < entries; ++i) {
        WavInfoEntry entry;
        if (!in.Id(entry.id) || !in.Text(&entry.text))
            return false;
        tags->info.push_back(std::move(entry));
    }
    DWORD broadcast = 0;
    // The || chain runs left to right and stops at the first failure, which keeps the reads in the
    // order MetaOf wrote them.
    if (!in.U32(&broadcast) || broadcast > 1 || !in.U64(&tags->bext.timeReference) ||
        !in.Text(&tags->bext.description) || !in.Text(&tags->bext.originator) || !in.Text(&tags->bext.codingHistory))
        return false;
    tags->broadcast = broadcast == 1;
    return in.AtEnd();
}

} // namespace

// Works bit by bit without a table: the lowest bit is shifted out and, if it was 1, the reversed
// polynomial is mixed in. No bytes at all give 0.
DWORD SettingsCrc32(const BYTE *bytes, size_t count)
{
    DWORD crc = 0xFFFFFFFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

std::vector<BYTE> EncodeSettings(const WriterSettings &settings)
{
    const std::vector<WORD> name = Utf16Of(settings.fileName);
    const bool tags = !settings.metadata.Empty();
    const std::vector<BYTE> meta = tags ? MetaOf(settings.metadata) : std::vector<BYTE>();
    std::vector<BYTE> block(kMagic, kMagic + 4);
    Put32(&block, tags ? kSettingsVersionWithTags : kSettingsVersion);
    // N includes each chunk's 8-byte header. A five-unit name without tags gives 40 + 18 = 58, and
    // a block of 12 + 58 + 4 = 74 bytes.
    Put32(&block, static_cast<DWORD>((8 + kSetsBytes) + (8 + 2 * name.size()) + (tags ? 8 + meta.size() : 0)));
    PutId(&block, kSetsId);
    Put32(&block, kSetsBytes);
    Put64(&block, settings.startTime);
    Put64(&block, settings.stopTime);
    Put32(&block, static_cast<DWORD>(settings.largeFileMode));
    Put32(&block, static_cast<DWORD>(settings.headerLayout));
    Put32(&block, static_cast<DWORD>(settings.flushMode));
    Put32(&block, settings.fileMode);
    PutId(&block, kNameId);
    Put32(&block, static_cast<DWORD>(2 * name.size()));
    for (const WORD unit : name) {
        block.push_back(static_cast<BYTE>(unit));
        block.push_back(static_cast<BYTE>(unit >> 8));
    }
    if (tags) {
        PutId(&block, kMetaId);
        Put32(&block, static_cast<DWORD>(meta.size()));
        block.insert(block.end(), meta.begin(), meta.end());
    }
    // The CRC is computed before Put32 appends it, so it covers everything from the magic to the
    // last chunk.
    Put32(&block, SettingsCrc32(block.data(), block.size()));
    return block;
}

HRESULT SettingsBytesToFollow(const BYTE (&preamble)[kSettingsPreambleBytes], size_t *count)
{
    if (std::memcmp(preamble, kMagic, 4) != 0)
        return kDamaged;
    // The version comes before N, because the limit on N depends on it.
    const DWORD version = Get32(preamble + 4);
    if (version != kSettingsVersion && version != kSettingsVersionWithTags)
        return HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH);
    const DWORD chunkBytes = Get32(preamble + 8);
    // Bounds what CWavWriter::Load allocates, since N is read before the CRC can be checked.
    if (chunkBytes > (version == kSettingsVersion ? kMaxSettingsChunkBytes : kMaxSettingsChunkBytesWithTags))
        return kDamaged;
    *count = chunkBytes + kSettingsCrcBytes;
    return S_OK;
}

HRESULT DecodeSettings(const std::vector<BYTE> &block, WriterSettings *settings)
{
    // Without this, the copy below could read past a short block and end could wrap.
    if (block.size() < kSettingsPreambleBytes + kSettingsCrcBytes)
        return kDamaged;
    BYTE preamble[kSettingsPreambleBytes];
    std::memcpy(preamble, block.data(), kSettingsPreambleBytes);
    size_t toFollow = 0;
    if (const HRESULT hr = SettingsBytesToFollow(preamble, &toFollow); FAILED(hr))
        return hr;
    const size_t end = block.size() - kSettingsCrcBytes;
    // The length is compared first, so a cut or extended block is refused without computing a CRC.
    if (kSettingsPreambleBytes + toFollow != block.size() || SettingsCrc32(block.data(), end) != Get32(block.data() + end))
        return kDamaged;

    size_t offset = kSettingsPreambleBytes;
    const BYTE *sets = nullptr;
    const BYTE *nameBytes = nullptr;
    DWORD setsSize = 0;
    DWORD nameSize = 0;
    if (!TakeChunk(block, end, kSetsId, &offset, &sets, &setsSize) || setsSize != kSetsBytes ||
        !TakeChunk(block, end, kNameId, &offset, &nameBytes, &nameSize) || nameSize % 2 != 0)
        return kDamaged;
    WriterSettings read;
    // SettingsBytesToFollow let only two versions through, so otherwise this is version 1 and the
    // metadata stays as constructed.
    if (Get32(block.data() + 4) == kSettingsVersionWithTags) {
        const BYTE *meta = nullptr;
        DWORD metaSize = 0;
        if (!TakeChunk(block, end, kMetaId, &offset, &meta, &metaSize) || !ReadMeta(meta, metaSize, &read.metadata))
            return kDamaged;
    }
    // Bytes that N counts but no chunk claims make the block invalid.
    if (offset != end)
        return kDamaged;
    std::vector<WORD> units(nameSize / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<WORD>(nameBytes[2 * i] | nameBytes[2 * i + 1] << 8);

    read.fileName = NameOf(units);
    read.startTime = Get64(sets);
    read.stopTime = Get64(sets + 8);
    read.largeFileMode = static_cast<LONG>(Get32(sets + 16));
    read.headerLayout = static_cast<LONG>(Get32(sets + 20));
    read.flushMode = static_cast<LONG>(Get32(sets + 24));
    read.fileMode = Get32(sets + 28);
    // An embedded zero would cut the name short wherever it is used as a C string.
    if (read.fileName.find(L'\0') != std::wstring::npos || !CWavWriterCore::IsValid(read))
        return kDamaged;
    *settings = read;
    return S_OK;
}
