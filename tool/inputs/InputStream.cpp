#include "tool/inputs/InputStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tool/host_system/HostSystem.h"
#include "tool/cli/Messages.h"

namespace {

// What a header read asks of the stream at once beyond the bytes it needs.
constexpr std::size_t kHeaderReadBytes = 64 << 10;

} // namespace

InputDescriptor::~InputDescriptor()
{
    if (opened.owned)
        CloseInputDescriptor(opened.descriptor);
}

bool InputDescriptor::Open(const std::string &path, std::string *sentence)
{
    name = InputName(path);
    std::string cause;
    switch (OpenInputDescriptor(path, &opened, &cause)) {
    case InputOpening::Opened:
        return true;
    case InputOpening::Missing:
        *sentence = name + " does not exist.";
        break;
    case InputOpening::Folder:
        *sentence = name + " is a folder, not a file.";
        break;
    case InputOpening::Unreadable:
        *sentence = "cannot read " + name + ": " + cause + ".";
        break;
    }
    return false;
}

InputStream::InputStream(std::shared_ptr<InputDescriptor> input) : input(std::move(input)) {}

long InputStream::ReadArrived(unsigned char *buffer, std::size_t capacity, int watched)
{
    for (;;) {
        switch (WaitUntilReadable(input->Get(), watched)) {
        case Readiness::Interrupted:
            interrupted = true;
            return -1;
        case Readiness::Watched:
            return 0;
        case Readiness::Ready:
            break;
        }
        const long got = ReadInputDescriptor(input->Get(), buffer, capacity);
        // An end that comes after a request to end the process (on Windows, which has no wait
        // a request ends, the producer's end that lets the read go) is the request's.
        if (got == 0 && InterruptStatus() != 0) {
            interrupted = true;
            return -1;
        }
        if (got >= 0)
            return got;
        // EAGAIN: a named pipe opened without waiting, or a stream another reader drained.
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = errno;
            return -1;
        }
    }
}

long InputStream::ReadSome(unsigned char *buffer, std::size_t capacity, int watched)
{
    if (delivered < kept.size()) {
        const std::size_t count = std::min(capacity, kept.size() - delivered);
        std::memcpy(buffer, kept.data() + delivered, count);
        delivered += count;
        return static_cast<long>(count);
    }
    if (keeping) {
        // From here on the stream goes straight to the reader.
        keeping = false;
        std::vector<unsigned char>().swap(kept);
        delivered = 0;
    }
    return ReadArrived(buffer, capacity, watched);
}

bool InputStream::ReadAt(std::int64_t offset, void *buffer, std::size_t bytes)
{
    if (!keeping || offset < 0 || static_cast<std::uint64_t>(offset) + bytes > kMostKeptBytes)
        return false;
    const std::size_t end = static_cast<std::size_t>(offset) + bytes;
    while (kept.size() < end) {
        const std::size_t had = kept.size();
        kept.resize(std::min(kMostKeptBytes, std::max(end, had + kHeaderReadBytes)));
        const long got = ReadArrived(kept.data() + had, kept.size() - had, -1);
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
