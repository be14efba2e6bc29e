/*
 * Walks a FLAC file's metadata blocks through the caller's readAt, fetching just the four-byte
 * headers until a Vorbis comment block turns up, whose body is then loaded whole and searched in
 * memory. The first such block, and the first matching entry in it, decide the result. A failed
 * read or a length that overruns the comment gives 0, as an absent mask does, so the caller cannot
 * tell these apart.
 */
#include "tool/inputs/FlacChannelMask.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMostBlocks = 128;
constexpr std::uint32_t kMostCommentBytes = 1 << 20;
constexpr unsigned kVorbisCommentBlock = 4;
constexpr char kMaskKey[] = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=";

std::uint32_t LittleEndian32(const unsigned char *bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// Whether an entry starts with the key, whose name a Vorbis comment compares without case.
bool HasMaskKey(const unsigned char *entry, std::uint32_t length)
{
    const std::size_t keyLength = sizeof kMaskKey - 1;
    if (length < keyLength)
        return false;
    for (std::size_t i = 0; i < keyLength; ++i) {
        if (std::toupper(entry[i]) != kMaskKey[i])
            return false;
    }
    return true;
}

// The mask in a Vorbis comment block's body: vendor string, entry count, entries, each a
// 32-bit little-endian length and its text.
std::uint32_t MaskInComment(const std::vector<unsigned char> &body)
{
    std::size_t at = 0;
    const auto take32 = [&](std::uint32_t *value) {
        // `at` never passes body.size(), so this subtraction cannot wrap; comparing lengths with
        // the bytes left also avoids overflow in a sum.
        if (body.size() - at < 4)
            return false;
        *value = LittleEndian32(body.data() + at);
        at += 4;
        return true;
    };
    std::uint32_t vendor = 0, count = 0;
    if (!take32(&vendor) || vendor > body.size() - at)
        return 0;
    at += vendor;
    if (!take32(&count))
        return 0;
    for (std::uint32_t n = 0; n < count; ++n) {
        std::uint32_t length = 0;
        if (!take32(&length) || length > body.size() - at)
            return 0;
        const unsigned char *entry = body.data() + at;
        // Stepping on before the key test lets `continue` land on the next entry's length.
        at += length;
        if (!HasMaskKey(entry, length))
            continue;
        const std::string value(reinterpret_cast<const char *>(entry) + sizeof kMaskKey - 1,
                                length - (sizeof kMaskKey - 1));
        char *end = nullptr;
        const unsigned long mask = std::strtoul(value.c_str(), &end, 0);
        // The whole value must be a number: base 0 reads "0x3F" as 63, while an empty value or
        // "0x3F z" gives 0.
        return end != value.c_str() && *end == '\0' && mask <= 0xFFFFFFFFUL ? static_cast<std::uint32_t>(mask) : 0;
    }
    return 0;
}

} // namespace

std::uint32_t FlacChannelMask(std::int64_t fileBytes, const ReadAtFunction &readAt)
{
    unsigned char marker[4];
    if (fileBytes < 4 || !readAt(0, marker, sizeof marker) || std::memcmp(marker, "fLaC", 4) != 0)
        return 0;
    std::int64_t at = 4;
    for (int blocks = 0; blocks < kMostBlocks && at + 4 <= fileBytes; ++blocks) {
        unsigned char header[4];
        if (!readAt(at, header, sizeof header))
            return 0;
        const bool last = (header[0] & 0x80) != 0;
        const unsigned type = header[0] & 0x7F;
        const std::uint32_t length = std::uint32_t{header[1]} << 16 | std::uint32_t{header[2]} << 8 | header[3];
        if (type == kVorbisCommentBlock) {
            if (length > kMostCommentBytes)
                return 0;
            std::vector<unsigned char> body(length);
            return readAt(at + 4, body.data(), body.size()) ? MaskInComment(body) : 0;
        }
        if (last)
            return 0;
        // The length leaves out the block's own header: a 34-byte first block moves `at` from 4 to
        // 42.
        at += 4 + std::int64_t{length};
    }
    return 0;
}
