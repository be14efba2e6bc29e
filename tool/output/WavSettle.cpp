/*
 * Fills a SettledWav either by computing it from the writer's settings and a byte count, with no
 * file opened, or by parsing a finished file's header through a callback that reads at a given
 * offset.
 */
#include "tool/output/WavSettle.h"

#include <filesystem>
#include <fstream>

#include "tool/inputs/WaveHeader.h"
#include "tool/host_system/WidePath.h"

SettledWav WrittenWav(const WriterClient &writer, const StreamFormat &format, std::int64_t dataBytes)
{
    const bool stream = writer.HeaderLayout() == ZELVO_HEADER_LAYOUT_STREAM;
    const bool rf64Ready = writer.LargeFileMode() == ZELVO_LARGE_FILE_RF64;
    SettledWav wav;
    wav.extensible = stream && StreamLayoutIsExtensible(format.IsExtensibleType(), format.channels, format.isFloat,
                                                        format.bitsPerSample, format.validBits);
    wav.channelMask = wav.extensible ? format.channelMask : 0;
    wav.headerBytes = WavHeaderBytesOf(stream, rf64Ready, wav.extensible, format.isFloat) + writer.TagBytes();
    wav.dataBytes = dataBytes;
    // Both are needed: a file prepared for RF64 whose size stays within the limit is not marked as
    // RF64.
    wav.rf64 = rf64Ready && WavIsRf64Size(wav.headerBytes, dataBytes);
    return wav;
}

bool SettleWavFile(const std::string &path, SettledWav *settled)
{
    const std::filesystem::path file = FileSystemPath(path);
    std::error_code error;
    const auto fileBytes = std::filesystem::file_size(file, error);
    std::ifstream stream(file, std::ios::binary);
    if (error || !stream)
        return false;
    const ReadAtFunction readAt = [&stream](std::int64_t offset, void *buffer, std::size_t bytes) {
        // A read that runs past the end sets the stream's fail bit, and later seeks would then
        // fail too; clearing it keeps each read independent.
        stream.clear();
        stream.seekg(offset);
        stream.read(static_cast<char *>(buffer), static_cast<std::streamsize>(bytes));
        return stream.gcount() == static_cast<std::streamsize>(bytes);
    };
    WaveLayout layout;
    char form[4] = {};
    // *settled is written only after both succeed, so a false return leaves it as it was.
    if (!ParseWaveHeader(static_cast<std::int64_t>(fileBytes), readAt, &layout) || !readAt(0, form, sizeof form))
        return false;
    settled->headerBytes = layout.dataOffset;
    settled->dataBytes = layout.dataBytes;
    settled->rf64 = std::string(form, sizeof form) == "RF64";
    settled->extensible = layout.extensible;
    settled->channelMask = layout.format.channelMask;
    return true;
}

std::int64_t WavHeaderBytes(const WriterClient &writer, const StreamFormat &format)
{
    // Zero will do: the data's length does not enter headerBytes.
    return WrittenWav(writer, format, 0).headerBytes;
}
