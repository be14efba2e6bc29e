#include "tool/inputs/WaveTags.h"

#include <cstring>
#include <vector>

#include "format/WavLimits.h"

namespace {

// A walk of a header with more chunks than this is given up: such a header is damaged.
constexpr int kMostChunks = 1024;
// No INFO list or "bext" chunk of a writer's is larger: a larger one is not read.
constexpr std::uint32_t kMostTagBytes = 1 << 20;

std::uint64_t LittleEndian(const unsigned char *bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

std::string Text(const std::vector<unsigned char> &body, std::size_t offset, std::size_t size, std::size_t limit)
{
    return FieldText(reinterpret_cast<const char *>(body.data()) + offset, size, limit);
}

// The entries of an INFO list's body after its form, each an id, a size and the text.
void ReadInfoEntries(const std::vector<unsigned char> &body, WavTags *tags)
{
    for (std::size_t at = 4; at + 8 <= body.size();) {
        const std::string id(reinterpret_cast<const char *>(&body[at]), 4);
        const auto size = static_cast<std::size_t>(LittleEndian(&body[at + 4], 4));
        if (size > body.size() - at - 8)
            break;
        const std::string text = Text(body, at + 8, size, kMaxInfoTextBytes);
        if (IsInfoTagId(id) && !text.empty())
            SetInfoTag(tags->info, id, text);
        at += 8 + size + (size & 1);
    }
}

void ReadBext(const std::vector<unsigned char> &body, WavTags *tags)
{
    BroadcastTags bext;
    bext.description = Text(body, 0, kBextDescriptionBytes, kBextDescriptionBytes);
    bext.originator = Text(body, 256, kBextOriginatorBytes, kBextOriginatorBytes);
    bext.timeReference = LittleEndian(&body[338], 4) | LittleEndian(&body[342], 4) << 32;
    bext.codingHistory = Text(body, kBextFixedBytes, body.size() - kBextFixedBytes, kMaxCodingHistoryBytes);
    tags->bext = bext;
}

} // namespace

WavTags ReadWaveTags(std::int64_t inputBytes, const ReadAtFunction &readAt, const WaveLayout &layout, bool pastData)
{
    WavTags tags;
    unsigned char form[4];
    if (!readAt(0, form, sizeof form) || (std::memcmp(form, "RIFF", 4) != 0 && std::memcmp(form, "RF64", 4) != 0))
        return tags;
    std::int64_t pos = 12;
    for (int chunks = 0; chunks < kMostChunks && pos + 8 <= inputBytes; ++chunks) {
        unsigned char header[8];
        if (!readAt(pos, header, sizeof header))
            break;
        std::uint64_t size = LittleEndian(header + 4, 4);
        if (std::memcmp(header, "data", 4) == 0) {
            // Past the data only in a file, and only where the data's end is known.
            if (!pastData || pos + 8 != layout.dataOffset || layout.dataBytes != layout.declaredBytes)
                break;
            size = size == 0xFFFFFFFF && std::memcmp(form, "RF64", 4) == 0 ? static_cast<std::uint64_t>(layout.declaredBytes)
                                                                          : size;
            if (size == 0 || size == 0xFFFFFFFF)
                break;
        } else {
            const bool info = std::memcmp(header, "LIST", 4) == 0 && size >= 4;
            const bool bext = std::memcmp(header, "bext", 4) == 0 && size >= kBextFixedBytes;
            if ((info || bext) && size <= kMostTagBytes && pos + 8 + static_cast<std::int64_t>(size) <= inputBytes) {
                std::vector<unsigned char> body(static_cast<std::size_t>(size));
                if (!readAt(pos + 8, body.data(), body.size()))
                    break;
                if (info && std::memcmp(body.data(), "INFO", 4) == 0)
                    ReadInfoEntries(body, &tags);
                else if (bext)
                    ReadBext(body, &tags);
            }
        }
        pos += 8 + static_cast<std::int64_t>(size + (size & 1));
    }
    return tags;
}
