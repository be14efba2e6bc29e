/*
 * Reads a file, a pipe or standard input through one descriptor, and lets the header be read by
 * offset even where the input cannot seek. ReadAt gathers the stream's first bytes in memory,
 * DeliverFrom chooses where among them delivery starts, and ReadSome hands out the rest before it
 * reads on directly. That first direct read drops the kept bytes, so header reads have to come
 * before it. Both readers get new bytes from ReadArrived, which waits for them.
 */
#include "tool/InputStream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tool/HostSystem.h"
#include "tool/Messages.h"

namespace {

// What a header read asks of the stream at once beyond the bytes it needs.
constexpr std::size_t kHeaderReadBytes = 64 << 10;

} // namespace

InputDescriptor::~InputDescriptor()
{
    // Standard input is not owned and stays open.
    if (owned && descriptor >= 0)
        close(descriptor);
}

bool InputDescriptor::Open(const std::string &path, std::string *sentence)
{
    name = InputName(path);
    if (path == "-") {
        descriptor = STDIN_FILENO;
    } else {
        // O_NONBLOCK: the open of a named pipe does not wait for its writer (the reads wait,
        // and a signal ends them); a file ignores it.
        descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (descriptor < 0) {
            const int cause = errno;
            *sentence = cause == ENOENT ? name + " does not exist." : "cannot read " + name + ": " + ErrnoText(cause) + ".";
            return false;
        }
        owned = true;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        *sentence = "cannot read " + name + ": " + ErrnoText(errno) + ".";
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        *sentence = name + " is a folder, not a file.";
        return false;
    }
    file = S_ISREG(status.st_mode);
    if (file) {
        // Standard input may be a file that is already partly read: at position 100 of 1000 bytes,
        // start is 100 and size 900. A failed lseek gives -1 and counts as 0.
        const off_t position = owned ? 0 : lseek(descriptor, 0, SEEK_CUR);
        start = position > 0 ? position : 0;
        size = std::max<std::int64_t>(0, status.st_size - start);
    }
    return true;
}

InputStream::InputStream(std::shared_ptr<InputDescriptor> input) : input(std::move(input)) {}

// Returns the bytes read, or 0 at the end of the stream or when the wait reports the watched
// descriptor. After -1, either interrupted or error tells the reason.
long InputStream::ReadArrived(unsigned char *buffer, std::size_t capacity, int watched)
{
    for (;;) {
        switch (WaitUntilReady(input->Get(), POLLIN, watched)) {
        case Readiness::Interrupted:
            interrupted = true;
            return -1;
        case Readiness::Watched:
            return 0;
        case Readiness::Ready:
            break;
        }
        const ssize_t got = read(input->Get(), buffer, capacity);
        if (got >= 0)
            return static_cast<long>(got);
        // EAGAIN: a named pipe opened without waiting, or a stream another reader drained.
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = errno;
            return -1;
        }
    }
}

long InputStream::ReadSome(unsigned char *buffer, std::size_t capacity, int watched)
{
    // Kept bytes are served without waiting, and a call never mixes them with new ones, so it may
    // return less than capacity.
    if (delivered < kept.size()) {
        const std::size_t count = std::min(capacity, kept.size() - delivered);
        std::memcpy(buffer, kept.data() + delivered, count);
        delivered += count;
        return static_cast<long>(count);
    }
    if (keeping) {
        // From here on the stream goes straight to the reader.
        keeping = false;
        // Swapping with an empty vector gives the memory back, which clear() need not do.
        std::vector<unsigned char>().swap(kept);
        delivered = 0;
    }
    return ReadArrived(buffer, capacity, watched);
}

bool InputStream::ReadAt(std::int64_t offset, void *buffer, std::size_t bytes)
{
    // The sign is tested before the cast, which would turn a negative offset into a huge one.
    if (!keeping || offset < 0 || static_cast<std::uint64_t>(offset) + bytes > kMostKeptBytes)
        return false;
    const std::size_t end = static_cast<std::size_t>(offset) + bytes;
    while (kept.size() < end) {
        const std::size_t had = kept.size();
        // With 100 bytes kept and 200 needed, this makes room for 65,636, within kMostKeptBytes;
        // the read may fill only part of it.
        kept.resize(std::min(kMostKeptBytes, std::max(end, had + kHeaderReadBytes)));
        const long got = ReadArrived(kept.data() + had, kept.size() - had, -1);
        // Cut back to what arrived, also after a failure, so that kept.size() counts only real
        // bytes and ReadSome can still deliver them.
        kept.resize(had + static_cast<std::size_t>(std::max(got, 0L)));
        if (got <= 0)
            return false;
    }
    std::memcpy(buffer, kept.data() + offset, bytes);
    return true;
}

void InputStream::DeliverFrom(std::int64_t offset)
{
    delivered = std::min(kept.size(), static_cast<std::size_t>(offset));
}
