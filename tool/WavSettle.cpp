/*
 * Gives a finished WAV file's header size, data size and RF64 state in two ways: WrittenWav
 * calculates them from the mode and byte count without touching the disk, while SettleWavFile
 * reads at most 80 bytes back from the file. WavHeaderBytes reuses the calculation with no data,
 * since the header size depends on the mode alone.
 */
#include "WavSettle.h"

#include <filesystem>
#include <fstream>

#include "WidePath.h"

namespace {

// Reads `count` little-endian bytes at `at` of the header.
std::int64_t LittleEndian(const unsigned char *header, int at, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | header[at + i];
    return static_cast<std::int64_t>(value);
}

} // namespace

SettledWav WrittenWav(LONG largeFileMode, std::int64_t dataBytes)
{
    SettledWav wav;
    wav.dataBytes = dataBytes;
    if (largeFileMode == ZELVO_LARGE_FILE_RF64) {
        wav.headerBytes = kRf64ReadyHeaderBytes;
        wav.rf64 = dataBytes > kMaxRf64ReadyWavDataBytes;
    }
    return wav;
}

bool SettleWavFile(const std::string &path, SettledWav *settled)
{
    const std::filesystem::path file = FileSystemPath(path);
    unsigned char header[kRf64ReadyHeaderBytes] = {};
    std::streamsize got = 0;
    {
        std::ifstream stream(file, std::ios::binary);
        stream.read(reinterpret_cast<char *>(header), kRf64ReadyHeaderBytes);
        got = stream.gcount();
    }
    // A file that could not be opened also ends here, with got at 0.
    if (got < kWavHeaderBytes)
        return false;
    const auto tagAt = [&header](int at) { return std::string(reinterpret_cast<const char *>(header) + at, 4); };
    settled->rf64 = tagAt(0) == "RF64";
    if (settled->rf64 || tagAt(12) == "JUNK" || tagAt(12) == "ds64") {
        if (got < kRf64ReadyHeaderBytes)
            return false;
        settled->headerBytes = kRf64ReadyHeaderBytes;
        // RF64 keeps a 64-bit data size inside ds64; otherwise the data chunk's 32-bit size ends
        // right before the samples at 80.
        settled->dataBytes = settled->rf64 ? LittleEndian(header, 28, 8) : LittleEndian(header, 76, 4);
    } else {
        settled->dataBytes = LittleEndian(header, 40, 4);
    }
    return true;
}

std::int64_t WavHeaderBytes(const WriterClient &writer) { return WrittenWav(writer.LargeFileMode(), 0).headerBytes; }
