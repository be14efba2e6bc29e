// The input as a descriptor: a file, which can be positioned and is read like
// any file, or a stream (a pipe, a terminal, a socket, a character device), which the tool
// reads itself in order, as its bytes arrive, each wait ended at once by a request to end the
// process (WaitUntilReadable in HostSystem.h; on Windows a wait is not ended so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tool/host_system/HostSystem.h"

class InputDescriptor {
public:
    InputDescriptor() = default;
    ~InputDescriptor();
    InputDescriptor(const InputDescriptor &) = delete;
    InputDescriptor &operator=(const InputDescriptor &) = delete;

    // "-" is standard input, left open at the end; a name is opened without waiting for a
    // writer to appear (a named pipe) and closed at the end. false with *sentence naming the
    // cause: missing, a folder, not readable.
    bool Open(const std::string &path, std::string *sentence);

    int Get() const { return opened.descriptor; }
    // A regular file: positioned and read as a file.
    bool IsFile() const { return opened.file; }
    // A file's first byte of the input: standard input's position when the run began (a
    // file handed over part read), 0 for a name.
    std::int64_t Start() const { return opened.start; }
    // A file's bytes from Start() on.
    std::int64_t Size() const { return opened.size; }
    // As sentences name it: standard input, or input 'name'.
    const std::string &Name() const { return name; }

private:
    OpenedInput opened;
    std::string name;
};

class InputStream {
public:
    explicit InputStream(std::shared_ptr<InputDescriptor> input);

    // Waits until bytes have arrived, then returns what one read gives, at most capacity
    // (the bytes that ReadAt kept come first): the count; 0 at the end of the stream, or when
    // `watched` (a descriptor other than -1) reports an error or hang-up first; -1 after a read
    // error, or when the process was asked to end (Interrupted()).
    long ReadSome(unsigned char *buffer, std::size_t capacity, int watched = -1);

    // Exactly `bytes` bytes at `offset` from the stream's start, for reading a header: the
    // stream is read as far as needed and everything read is kept (at most kMostKeptBytes),
    // so that ReadSome delivers it again. false when the stream ends before, fails, is
    // interrupted, or the bytes lie beyond what is kept.
    bool ReadAt(std::int64_t offset, void *buffer, std::size_t bytes);
    // ReadSome goes on from `offset`, which lies inside what ReadAt kept.
    void DeliverFrom(std::int64_t offset);

    bool Interrupted() const { return interrupted; }
    // errno of a read error, 0 without one.
    int Error() const { return error; }
    const std::string &Name() const { return input->Name(); }

    // A header that puts its samples further into the stream than this is not read by the
    // tool's own reader.
    static constexpr std::size_t kMostKeptBytes = 16 << 20;

private:
    // One read of what has arrived, into the buffer: as ReadSome.
    long ReadArrived(unsigned char *buffer, std::size_t capacity, int watched);

    const std::shared_ptr<InputDescriptor> input;
    std::vector<unsigned char> kept; // the stream's first bytes, while a header is read
    bool keeping = true;
    std::size_t delivered = 0; // of the kept bytes, by ReadSome
    bool interrupted = false;
    int error = 0;
};
