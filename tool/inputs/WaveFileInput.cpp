#include "tool/inputs/WaveFileInput.h"

#include <cerrno>
#include <cstring>

#include "tool/host_system/HostSystem.h"
#include "tool/cli/ProgressLine.h"
#include "tool/inputs/WaveTags.h"

namespace {

// The length a stream's header is read against: more than any stream holds.
constexpr std::int64_t kEndless = std::int64_t{1} << 62;
// The data size that sox writes into the WAV header of a stream it cannot go back in (a pipe)
// when it does not know the length: a placeholder, as 0 and 0xFFFFFFFF are for others.
constexpr std::int64_t kSoxUnknownSize = 0x7FFFF000;

} // namespace

bool WaveFileInput::ReadLayout(std::int64_t length, const ReadAtFunction &readAt)
{
    if (!ParseWaveHeader(length, readAt, &layout, &problem))
        return false;
    tags = ReadWaveTags(length, readAt, layout, !stream);
    // A length the header does not know: a size of 0 or 0xFFFFFFFF (read to the end of the
    // input: the reader gives the whole length then), an RF64 size beyond any stream, or sox's
    // placeholder where the input does not hold it (every stream, a file cut short of it).
    const std::int64_t blockAlign = layout.format.BlockAlign();
    const std::int64_t toTheEnd = (length - layout.dataOffset) / blockAlign * blockAlign;
    const bool placeholder = layout.declaredBytes == kSoxUnknownSize / blockAlign * blockAlign &&
                             (stream || layout.dataBytes < layout.declaredBytes);
    if (placeholder || (stream && layout.declaredBytes >= toTheEnd)) {
        lengthKnown = false;
        layout.dataBytes = layout.declaredBytes = toTheEnd;
    }
    return true;
}

bool WaveFileInput::OpenFile(std::shared_ptr<InputDescriptor> input)
{
    file = std::move(input);
    name = file->Name();
    const int fd = file->Get();
    const std::int64_t start = file->Start();
    const auto readAt = [fd, start](std::int64_t offset, void *buffer, std::size_t bytes) {
        auto *out = static_cast<unsigned char *>(buffer);
        offset += start;
        while (bytes > 0) {
            const long got = ReadInputDescriptorAt(fd, out, bytes, offset);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            out += got;
            offset += got;
            bytes -= static_cast<std::size_t>(got);
        }
        return true;
    };
    if (!ReadLayout(file->Size(), readAt))
        return false;
    lengthKnown = true; // a file's frames are those it holds
    return SeekToFrame(0);
}

bool WaveFileInput::OpenStream(std::shared_ptr<InputStream> input)
{
    stream = std::move(input);
    name = stream->Name();
    InputStream &from = *stream;
    const auto readAt = [&from](std::int64_t offset, void *buffer, std::size_t bytes) {
        return from.ReadAt(offset, buffer, bytes);
    };
    if (!ReadLayout(kEndless, readAt))
        return false;
    stream->DeliverFrom(layout.dataOffset);
    carried.reserve(static_cast<std::size_t>(layout.format.BlockAlign()));
    return true;
}

std::int64_t WaveFileInput::Frames() const
{
    return lengthKnown ? layout.dataBytes / layout.format.BlockAlign() : -1;
}

std::int64_t WaveFileInput::DeclaredFrames() const
{
    return lengthKnown ? layout.declaredBytes / layout.format.BlockAlign() : -1;
}

bool WaveFileInput::SeekToFrame(std::int64_t frame)
{
    if (!file)
        return false;
    const std::int64_t skipped = frame * layout.format.BlockAlign();
    if (!SeekInputDescriptor(file->Get(), file->Start() + layout.dataOffset + skipped)) {
        error = errno;
        return false;
    }
    position = skipped;
    return true;
}

long WaveFileInput::Read(unsigned char *buffer, long capacity)
{
    if (stream)
        return ReadStream(buffer, capacity);
    const long blockAlign = layout.format.BlockAlign();
    std::int64_t wanted = capacity / blockAlign * blockAlign;
    if (wanted > layout.dataBytes - position)
        wanted = layout.dataBytes - position;
    std::int64_t filled = 0;
    while (filled < wanted) {
        const long got = ReadInputDescriptor(file->Get(), buffer + filled, static_cast<std::size_t>(wanted - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            return -1;
        }
        if (got == 0)
            break; // the file is shorter than when its header was read
        filled += got;
    }
    // A part frame at a premature end of the file is dropped.
    const std::int64_t whole = filled / blockAlign * blockAlign;
    position += whole;
    return static_cast<long>(whole);
}

// What has arrived, in whole frames, as soon as one frame is whole: a live stream reaches the
// writer as it comes. The bytes of a frame not yet whole wait for the next read.
long WaveFileInput::ReadStream(unsigned char *buffer, long capacity)
{
    const long blockAlign = layout.format.BlockAlign();
    std::int64_t wanted = capacity / blockAlign * blockAlign;
    if (lengthKnown && wanted > layout.declaredBytes - position)
        wanted = layout.declaredBytes - position;
    if (wanted <= 0)
        return 0;
    std::int64_t filled = static_cast<std::int64_t>(carried.size());
    std::memcpy(buffer, carried.data(), carried.size());
    while (filled < blockAlign) {
        const long got = stream->ReadSome(buffer + filled, static_cast<std::size_t>(wanted - filled));
        if (got < 0 && stream->Interrupted())
            return 0; // the run stops: a frame not yet whole is no audio
        if (got < 0) {
            error = stream->Error();
            return -1;
        }
        if (got == 0) {
            // A stream of unknown length that ends within a frame broke off; one of a known
            // length falls short of it (RunReport.h says so).
            brokeInFrame = filled > 0 && !lengthKnown;
            return brokeInFrame ? -1 : 0;
        }
        filled += got;
    }
    const std::int64_t whole = filled / blockAlign * blockAlign;
    carried.assign(buffer + whole, buffer + filled);
    position += whole;
    return static_cast<long>(whole);
}

std::string WaveFileInput::ReadError() const
{
    const std::string name = file ? file->Name() : stream->Name();
    const std::string at = FormatDuration(position / layout.format.BlockAlign(), layout.format.samplesPerSec);
    if (brokeInFrame)
        return name + " breaks off at " + at + ", within a sample frame";
    return name + " cannot be read at " + at + ": " + ErrnoText(error);
}
