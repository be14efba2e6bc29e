#include "WaveFileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "HostSystem.h"
#include "ProgressLine.h"
#include "WidePath.h"

WaveFileInput::~WaveFileInput()
{
    if (descriptor >= 0)
        close(descriptor);
}

bool WaveFileInput::Open(const std::string &path)
{
    if (path == "-")
        return false; // standard input: not a file to seek in
    name = "input '" + ShownName(path) + "'";
    descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const int fd = descriptor;
    const auto readAt = [fd](std::int64_t offset, void *buffer, std::size_t bytes) {
        auto *out = static_cast<unsigned char *>(buffer);
        while (bytes > 0) {
            const ssize_t got = pread(fd, out, bytes, static_cast<off_t>(offset));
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
    if (!ParseWaveHeader(static_cast<std::int64_t>(status.st_size), readAt, &layout, &problem))
        return false;
    return SeekToFrame(0);
}

bool WaveFileInput::SeekToFrame(std::int64_t frame)
{
    const std::int64_t skipped = frame * layout.format.BlockAlign();
    if (lseek(descriptor, static_cast<off_t>(layout.dataOffset + skipped), SEEK_SET) < 0) {
        error = errno;
        return false;
    }
    position = skipped;
    return true;
}

long WaveFileInput::Read(unsigned char *buffer, long capacity)
{
    const long blockAlign = layout.format.BlockAlign();
    // With 6-byte frames a capacity of 1000 gives 166 frames, 996 bytes. dataBytes and position
    // are multiples of the frame size, so the limit below keeps whole frames too.
    std::int64_t wanted = capacity / blockAlign * blockAlign;
    if (wanted > layout.dataBytes - position)
        wanted = layout.dataBytes - position;
    std::int64_t filled = 0;
    while (filled < wanted) {
        const ssize_t got = read(descriptor, buffer + filled, static_cast<std::size_t>(wanted - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            // position still marks where this call began, so ReadError names that time even if
            // part of the buffer was filled.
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

std::string WaveFileInput::ReadError() const
{
    return name + " cannot be read at " +
           FormatDuration(position / layout.format.BlockAlign(), layout.format.samplesPerSec) + ": " +
           ErrnoText(error);
}
