/*
 * Keeps a WAV file's tags and turns them into the bytes of its "LIST" and "bext" chunks. SetInfo
 * and SetOriginationTime fill the structures; BuildMetadataChunks then reads them and appends
 * field after field to one vector through CChunkBytes. Chunk sizes are computed ahead of the
 * bodies they describe, so the size arithmetic and the append calls must change together.
 */
#include "format/WavMetadata.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Appends little-endian fields to a vector it only refers to, so that vector must outlive it.
class CChunkBytes {
public:
    explicit CChunkBytes(std::vector<BYTE> &bytes) : bytes(bytes) {}

    void Id(const char *id) { bytes.insert(bytes.end(), id, id + 4); }
    void U16(unsigned value)
    {
        bytes.push_back(static_cast<BYTE>(value));
        bytes.push_back(static_cast<BYTE>(value >> 8));
    }
    // Writes just the low 32 bits, low half first: 0x12345678 becomes 78 56 34 12.
    void U32(ULONGLONG value)
    {
        U16(static_cast<unsigned>(value & 0xFFFF));
        U16(static_cast<unsigned>(value >> 16 & 0xFFFF));
    }
    void Text(const std::string &text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
    // A text in a field of `width` bytes, NUL-padded.
    void Field(const std::string &text, std::size_t width)
    {
        // A text longer than the field is cut; the min below then gives a padding of 0, where a
        // plain unsigned subtraction would wrap.
        Text(text.substr(0, width));
        Zeros(width - std::min(text.size(), width));
    }
    void Chars(const char *text, std::size_t width) { bytes.insert(bytes.end(), text, text + width); }
    void Zeros(std::size_t count) { bytes.insert(bytes.end(), count, 0); }
    // RIFF's pad byte behind a chunk body of odd length.
    void Pad(std::size_t bodyBytes)
    {
        if (bodyBytes & 1)
            bytes.push_back(0);
    }

private:
    std::vector<BYTE> &bytes;
};

constexpr std::size_t kUmidBytes = 64;
constexpr std::size_t kBextReservedBytes = 190;
constexpr std::size_t kBextOriginatorReferenceBytes = 32;

} // namespace

// The length is tested first, so the characters are read only when there are exactly four.
bool IsInfoId(const char *id, std::size_t length)
{
    return length == 4 && id[0] == 'I' &&
           std::all_of(id + 1, id + 4, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The pointer leads into the info vector, so a later SetInfo that adds or removes an entry can
// invalidate it.
const WavInfoEntry *WavMetadata::Find(const char id[4]) const
{
    const auto found =
        std::find_if(info.begin(), info.end(), [&](const WavInfoEntry &entry) { return std::memcmp(entry.id, id, 4) == 0; });
    return found == info.end() ? nullptr : &*found;
}

bool WavMetadata::SetInfo(const char id[4], const std::string &text)
{
    const auto found =
        std::find_if(info.begin(), info.end(), [&](const WavInfoEntry &entry) { return std::memcmp(entry.id, id, 4) == 0; });
    if (text.empty()) {
        // Removing an id that has no entry counts as success.
        if (found != info.end())
            info.erase(found);
        return true;
    }
    if (found != info.end()) {
        found->text = text;
        return true;
    }
    // Only a new id meets the limit: with 64 entries present, an existing one can still be
    // replaced or removed.
    if (info.size() >= kMaxInfoEntries)
        return false;
    WavInfoEntry entry;
    std::memcpy(entry.id, id, 4);
    entry.text = text;
    info.push_back(std::move(entry));
    return true;
}

std::vector<BYTE> BuildMetadataChunks(const WavMetadata &metadata)
{
    std::vector<BYTE> bytes;
    CChunkBytes chunk(bytes);
    if (!metadata.info.empty()) {
        // The list's size stands before its entries, so their padded lengths are summed first.
        std::int64_t entryBytes = 0;
        for (const WavInfoEntry &entry : metadata.info)
            entryBytes += WavInfoEntryBytes(static_cast<std::int64_t>(entry.text.size()));
        chunk.Id("LIST");
        // A chunk's size leaves out its own 8-byte id and size. One entry with the text "abc"
        // takes 12 bytes, the list 24, and 16 is written.
        chunk.U32(static_cast<ULONGLONG>(WavInfoListBytes(entryBytes) - 8));
        chunk.Id("INFO");
        for (const WavInfoEntry &entry : metadata.info) {
            const std::size_t body = entry.text.size() + 1; // the text and its NUL
            chunk.Id(entry.id);
            // The size counts the NUL but not the pad byte: "ab" gives 3, followed by one pad
            // byte.
            chunk.U32(body);
            chunk.Text(entry.text);
            chunk.Zeros(1);
            chunk.Pad(body);
        }
    }
    if (metadata.broadcast) {
        const WavBroadcastInfo &bext = metadata.bext;
        // The fields from the description to the reserved bytes must add up to kBextFixedBytes:
        // 256 + 32 + 32 + 10 + 8 + 4 + 4 + 2 + 64 + 190 = 602.
        const std::size_t body = kBextFixedBytes + bext.codingHistory.size();
        chunk.Id("bext");
        chunk.U32(body);
        chunk.Field(bext.description, kBextDescriptionBytes);
        chunk.Field(bext.originator, kBextOriginatorBytes);
        chunk.Zeros(kBextOriginatorReferenceBytes);
        chunk.Chars(bext.originationDate, sizeof bext.originationDate);
        chunk.Chars(bext.originationTime, sizeof bext.originationTime);
        chunk.U32(bext.timeReference & 0xFFFFFFFF);
        chunk.U32(bext.timeReference >> 32);
        chunk.U16(1); // version
        chunk.Zeros(kUmidBytes + kBextReservedBytes);
        chunk.Text(bext.codingHistory);
        chunk.Pad(body);
    }
    return bytes;
}

void SetOriginationTime(WavBroadcastInfo &bext, int year, int month, int day, int hour, int minute, int second)
{
    char text[32];
    // The remainders hold non-negative values to the fields' widths, so year 12024 gives "2024".
    // The copies leave out the NUL, for which the 10 and 8 byte fields have no room.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year % 10000, month % 100, day % 100);
    std::memcpy(bext.originationDate, text, sizeof bext.originationDate);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour % 100, minute % 100, second % 100);
    std::memcpy(bext.originationTime, text, sizeof bext.originationTime);
}
