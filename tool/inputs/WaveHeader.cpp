#include "tool/inputs/WaveHeader.h"

#include <cstring>
#include <string>

namespace {

using Bytes16 = unsigned char[16];

// Wave64's identifiers as they lie in the file: GUIDs whose first four bytes spell the RIFF
// names.
constexpr Bytes16 kW64Riff = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr Bytes16 kW64Wave = {'w', 'a', 'v', 'e', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr Bytes16 kW64Fmt = {'f', 'm', 't', ' ', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr Bytes16 kW64Data = {'d', 'a', 't', 'a', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// The tail that WAVE_FORMAT_EXTENSIBLE's subformat GUID shares with every format tag.
constexpr unsigned char kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
constexpr std::uint32_t kSizeUnknown = 0xFFFFFFFF;
// A declared size is kept as a signed 64-bit count; an RF64 size beyond it is as good as endless.
constexpr std::uint64_t kMaxDeclaredBytes = 0x7FFFFFFFFFFFFFFFULL;
// No writer puts more than a handful of chunks before the samples; a header that goes on
// past this many is damaged (a run of zeros reads as empty chunks, 8 bytes each), and walking
// it would read a large file a chunk header at a time. libsndfile then gets the file.
constexpr int kMostChunksBeforeData = 1024;

// How a container frames its chunks.
struct Container {
    std::int64_t firstChunk; // offset of the first chunk
    int idBytes;             // a chunk's identifier: 4 bytes, or a 16-byte GUID
    int sizeBytes;           // its size field
    bool sizeCountsHeader;   // the size includes the identifier and the size field
    int alignment;           // chunks start on a multiple of this
    const unsigned char *fmtId;
    const unsigned char *dataId;
    bool rf64;               // sizes of 0xFFFFFFFF stand for the ds64 chunk's
    bool openEndedData;      // a data size of 0 or 0xFFFFFFFF: up to the end of the file
};

const auto *const kFmtId = reinterpret_cast<const unsigned char *>("fmt ");
const auto *const kDataId = reinterpret_cast<const unsigned char *>("data");
const Container kRiff = {12, 4, 4, false, 2, kFmtId, kDataId, false, true};
const Container kRf64 = {12, 4, 4, false, 2, kFmtId, kDataId, true, false};
const Container kW64 = {40, 16, 8, true, 8, kW64Fmt, kW64Data, false, false};

std::uint64_t LittleEndian(const unsigned char *bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// The container of the file's first 40 bytes, or null.
const Container *ContainerOf(const unsigned char *start, std::int64_t fileBytes)
{
    if (fileBytes >= 40 && std::memcmp(start, kW64Riff, 16) == 0 && std::memcmp(start + 24, kW64Wave, 16) == 0)
        return &kW64;
    if (std::memcmp(start + 8, "WAVE", 4) != 0)
        return nullptr;
    if (std::memcmp(start, "RIFF", 4) == 0)
        return &kRiff;
    if (std::memcmp(start, "RF64", 4) == 0)
        return &kRf64;
    return nullptr;
}

// A fmt chunk's body (at least 16 bytes, 40 with the extension) as a format this reader takes.
// Float samples of another size than 32 or 64 bits are refused with *problem set: no reader
// here, nor libsndfile, reads them.
bool ParseFormat(const unsigned char *fmt, std::uint64_t fmtBytes, StreamFormat *format, std::string *problem)
{
    if (fmtBytes < 16)
        return false;
    std::uint16_t tag = static_cast<std::uint16_t>(LittleEndian(fmt, 2));
    std::uint32_t mask = 0;
    int validBits = 0;
    if (tag == kTagExtensible) {
        if (fmtBytes < 40 || std::memcmp(fmt + 26, kSubformatTail, sizeof kSubformatTail) != 0)
            return false;
        tag = static_cast<std::uint16_t>(LittleEndian(fmt + 24, 2));
        validBits = static_cast<int>(LittleEndian(fmt + 18, 2));
        mask = static_cast<std::uint32_t>(LittleEndian(fmt + 20, 4));
    }
    const auto channels = static_cast<int>(LittleEndian(fmt + 2, 2));
    const auto rate = LittleEndian(fmt + 4, 4);
    const auto blockAlign = static_cast<int>(LittleEndian(fmt + 12, 2));
    const auto bits = static_cast<int>(LittleEndian(fmt + 14, 2));
    const bool pcm = tag == kTagPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool isFloat = tag == kTagFloat && (bits == 32 || bits == 64);
    if (tag == kTagFloat && !isFloat) {
        *problem = "holds " + std::to_string(bits) +
                   "-bit float samples, which the tool does not read (it reads float samples of 32 and 64 bits)";
        return false;
    }
    if (!(pcm || isFloat) || channels == 0 || rate == 0 || rate > 0x7FFFFFFF || blockAlign != channels * bits / 8)
        return false;
    *format = StreamFormat{channels, bits, static_cast<std::int32_t>(rate), isFloat};
    format->channelMask = mask;
    format->validBits = validBits > 0 && validBits < bits ? validBits : 0;
    return true;
}

// A chunk identifier as text: its four characters when they are printable, else empty.
std::string IdText(const unsigned char *id)
{
    for (int i = 0; i < 4; ++i) {
        if (id[i] < 0x20 || id[i] > 0x7E)
            return {};
    }
    return std::string(reinterpret_cast<const char *>(id), 4);
}

// Whether the RIFF size shows that a data chunk of size 0, whose header ends at `next`, is
// really empty: the RIFF size is a real one (neither 0 nor 0xFFFFFFFF, what a writer leaves
// that could not go back), and what it covers after the data chunk's header is whole chunks,
// each with a printable identifier, that end exactly where the RIFF size ends (with or without
// the last chunk's pad byte). A RIFF size that ends at the data chunk's header (a placeholder
// header never filled in) or anything else leaves the data running to the end of the file.
bool RiffSizeShowsEmptyData(std::uint64_t riffBytes, std::int64_t next, std::int64_t fileBytes,
                            const ReadAtFunction &readAt)
{
    // A RIFF size of 0, or one that ends at the data chunk's header, covers no chunk after it.
    if (riffBytes == kSizeUnknown)
        return false;
    const auto end = static_cast<std::int64_t>(8 + riffBytes);
    if (end > fileBytes)
        return false;
    for (int chunks = 0; chunks < kMostChunksBeforeData && end - next >= 8; ++chunks) {
        unsigned char header[8];
        if (!readAt(next, header, sizeof header) || IdText(header).empty())
            return false;
        const std::uint64_t size = LittleEndian(header + 4, 4);
        const std::int64_t chunkEnd = next + 8 + static_cast<std::int64_t>(size);
        const std::int64_t padded = chunkEnd + static_cast<std::int64_t>(size & 1);
        if (chunkEnd == end || padded == end)
            return true;
        if (padded > end)
            return false;
        next = padded;
    }
    return false;
}

} // namespace

bool ParseWaveHeader(std::int64_t fileBytes, const ReadAtFunction &readAt, WaveLayout *layout, std::string *problem)
{
    std::string found;
    problem = problem ? problem : &found;
    problem->clear();
    unsigned char start[40] = {};
    if (fileBytes < 12 || !readAt(0, start, fileBytes < 40 ? 12 : 40))
        return false;
    const Container *container = ContainerOf(start, fileBytes);
    if (!container)
        return false;
    const std::uint64_t riffBytes = LittleEndian(start + 4, 4); // a RIFF or RF64 file's

    const int headerBytes = container->idBytes + container->sizeBytes;
    bool haveFormat = false;
    bool extensible = false;
    StreamFormat format;
    // RF64: the sizes of the ds64 chunk, which comes first. An RF64 file without it has only
    // its 32-bit sizes, and one that gives them as 0xFFFFFFFF has no known length.
    bool haveDs64 = false;
    std::uint64_t ds64DataBytes = 0;
    std::string firstId;
    int chunks = 0;
    for (std::int64_t pos = container->firstChunk; pos + headerBytes <= fileBytes && chunks < kMostChunksBeforeData;
         ++chunks) {
        unsigned char header[24];
        if (!readAt(pos, header, static_cast<std::size_t>(headerBytes)))
            return false;
        const std::uint64_t size = LittleEndian(header + container->idBytes, container->sizeBytes);
        const std::uint64_t header64 = static_cast<std::uint64_t>(headerBytes);
        if (container->sizeCountsHeader && size < header64)
            return false;
        const std::uint64_t bodyBytes = container->sizeCountsHeader ? size - header64 : size;
        const std::int64_t body = pos + headerBytes;
        const auto left = static_cast<std::uint64_t>(fileBytes - body);
        const unsigned char *id = header;

        if (pos == container->firstChunk)
            firstId = IdText(id);
        if (container->rf64 && pos == container->firstChunk && std::memcmp(id, "ds64", 4) == 0) {
            // The ds64 chunk: the RIFF size, then the data size, 64 bits each.
            unsigned char sizes[16];
            if (bodyBytes < 16 || left < 16 || !readAt(body, sizes, 16))
                return false;
            ds64DataBytes = LittleEndian(sizes + 8, 8);
            haveDs64 = true;
        } else if (std::memcmp(id, container->fmtId, static_cast<std::size_t>(container->idBytes)) == 0) {
            // The first fmt chunk is the file's format, as every reader takes it; a later one
            // is skipped.
            if (!haveFormat) {
                unsigned char fmt[40] = {};
                const std::uint64_t fmtBytes = bodyBytes < 40 ? bodyBytes : 40;
                if (fmtBytes > left || !readAt(body, fmt, static_cast<std::size_t>(fmtBytes)) ||
                    !ParseFormat(fmt, fmtBytes, &format, problem))
                    return false;
                extensible = LittleEndian(fmt, 2) == kTagExtensible;
                haveFormat = true;
            }
        } else if (std::memcmp(id, container->dataId, static_cast<std::size_t>(container->idBytes)) == 0) {
            if (!haveFormat)
                return false;
            std::uint64_t dataBytes = bodyBytes;
            if (container->rf64 && !haveDs64) {
                if (size != kSizeUnknown)
                    return false; // its own 32-bit sizes: libsndfile reads such a file
                *problem = "is an RF64 file whose first chunk is " + (firstId.empty() ? "not" : "'" + firstId + "', not") +
                           " the ds64 chunk that holds its sizes, so the length of its audio is not known";
                return false;
            }
            if (container->rf64 && size == kSizeUnknown)
                dataBytes = ds64DataBytes;
            else if (container->openEndedData &&
                     (size == kSizeUnknown || (size == 0 && !RiffSizeShowsEmptyData(riffBytes, body, fileBytes, readAt))))
                dataBytes = left;
            const std::uint64_t declaredBytes =
                dataBytes < kMaxDeclaredBytes ? dataBytes : kMaxDeclaredBytes;
            if (dataBytes > left)
                dataBytes = left;
            const auto blockAlign = static_cast<std::uint64_t>(format.BlockAlign());
            layout->format = format;
            layout->extensible = extensible;
            layout->dataOffset = body;
            layout->dataBytes = static_cast<std::int64_t>(dataBytes / blockAlign * blockAlign);
            layout->declaredBytes = static_cast<std::int64_t>(declaredBytes / blockAlign * blockAlign);
            return true;
        }

        // The next chunk, past this one's padding.
        const std::uint64_t extent = (container->sizeCountsHeader ? size : header64 + size);
        const auto alignment = static_cast<std::uint64_t>(container->alignment);
        const std::uint64_t step = (extent + alignment - 1) / alignment * alignment;
        if (step > static_cast<std::uint64_t>(fileBytes - pos))
            return false;
        pos += static_cast<std::int64_t>(step);
    }
    return false;
}
