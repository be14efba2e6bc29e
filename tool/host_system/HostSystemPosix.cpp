#include "tool/host_system/HostSystem.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "tool/host_system/FileDescriptor.h"

namespace {

// The first signal that asked the process to end; later ones change nothing. Read by every
// thread of the run (a lock-free atomic is safe in a signal handler).
std::atomic<int> interruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores it");
// A pipe the handler writes a byte into: it wakes every thread that waits for a descriptor
// (WaitUntilReady) and stays readable, so that a wait that begins later ends at once as well.
int wakeRead = -1;
int wakeWrite = -1;

void OnInterrupt(int signal)
{
    int none = 0;
    interruptSignal.compare_exchange_strong(none, signal);
    const int saved = errno;
    const ssize_t written = write(wakeWrite, "", 1); // a full pipe is awake already
    static_cast<void>(written);
    errno = saved;
}

// The signals a run answers by finishing its output, and how the user is told of each.
struct WatchedSignal {
    int number;
    const char *text;
};
const WatchedSignal kWatchedSignals[] = {
    {SIGINT, "by Ctrl-C (SIGINT)"},
    {SIGHUP, "because the terminal closed (SIGHUP)"},
    {SIGTERM, "by SIGTERM"},
};

// Win32 errors of file calls, as the platform reports the system's errno, and back.
struct ErrorName {
    DWORD win32;
    int errnoValue;
};
const ErrorName kFileErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},       {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},        {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},          {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},     {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG}, {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_SHARING_VIOLATION, EBUSY},     {ERROR_BUSY, EBUSY},
    {ERROR_INVALID_NAME, EINVAL},         {ERROR_IO_DEVICE, EIO},
};

} // namespace

void WatchInterrupt()
{
    int wake[2];
    if (wakeRead < 0 && pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = wake[0];
        wakeWrite = wake[1];
    }
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const WatchedSignal &watched : kWatchedSignals)
        sigaction(watched.number, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

int InterruptStatus() { return interruptSignal == 0 ? 0 : 128 + interruptSignal; }

std::string InterruptText()
{
    for (const WatchedSignal &watched : kWatchedSignals) {
        if (watched.number == interruptSignal)
            return watched.text;
    }
    return {};
}

void InterruptAnswered() {}

Readiness WaitUntilReady(int descriptor, short events, int watched)
{
    pollfd waits[3] = {{descriptor, events, 0}, {wakeRead, POLLIN, 0}, {watched, 0, 0}};
    while (interruptSignal == 0) {
        const int ready = poll(waits, watched >= 0 ? 3 : 2, -1);
        if (interruptSignal != 0)
            break;
        if (ready < 0 && errno != EINTR)
            return Readiness::Ready; // the call that follows meets the failure
        if (ready > 0 && waits[0].revents != 0)
            return Readiness::Ready;
        if (ready > 0 && waits[2].revents != 0)
            return Readiness::Watched;
    }
    return Readiness::Interrupted;
}

InputOpening OpenInputDescriptor(const std::string &path, OpenedInput *opened, std::string *cause)
{
    if (path == "-") {
        opened->descriptor = STDIN_FILENO;
    } else {
        // O_NONBLOCK: the open of a named pipe does not wait for its writer (the reads wait,
        // and a signal ends them); a file ignores it.
        opened->descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (opened->descriptor < 0) {
            const int error = errno;
            *cause = ErrnoText(error);
            return error == ENOENT ? InputOpening::Missing : InputOpening::Unreadable;
        }
        opened->owned = true;
    }
    struct stat status {};
    if (fstat(opened->descriptor, &status) != 0) {
        *cause = ErrnoText(errno);
        return InputOpening::Unreadable;
    }
    if (S_ISDIR(status.st_mode))
        return InputOpening::Folder;
    opened->file = S_ISREG(status.st_mode);
    if (opened->file) {
        const off_t position = opened->owned ? 0 : lseek(opened->descriptor, 0, SEEK_CUR);
        opened->start = position > 0 ? position : 0;
        opened->size = std::max<std::int64_t>(0, status.st_size - opened->start);
    }
    return InputOpening::Opened;
}

void CloseInputDescriptor(int descriptor) { close(descriptor); }

long ReadInputDescriptor(int descriptor, void *buffer, std::size_t bytes)
{
    return static_cast<long>(read(descriptor, buffer, bytes));
}

long ReadInputDescriptorAt(int descriptor, void *buffer, std::size_t bytes, std::int64_t offset)
{
    return static_cast<long>(pread(descriptor, buffer, bytes, static_cast<off_t>(offset)));
}

bool SeekInputDescriptor(int descriptor, std::int64_t offset)
{
    return lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

Readiness WaitUntilReadable(int descriptor, int watched) { return WaitUntilReady(descriptor, POLLIN, watched); }

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool SetBinaryStdout() { return true; }

std::string ExecutableDirectory()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string executable(path, static_cast<std::size_t>(length));
    return executable.substr(0, executable.rfind('/') + 1);
}

bool PathExists(const std::string &path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

PathKind KindOfPath(const std::string &path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return PathKind::Missing;
    if (S_ISDIR(status.st_mode))
        return PathKind::Folder;
    return S_ISREG(status.st_mode) ? PathKind::File : PathKind::Device;
}

namespace {

FileIdentity IdentityOf(const struct stat &status)
{
    FileIdentity identity;
    identity.volume = status.st_dev;
    identity.id[0] = status.st_ino;
    return identity;
}

// The folder part of a name, with its trailing slash; empty for a name without one.
std::string FolderOf(const std::string &path) { return path.substr(0, path.rfind('/') + 1); }

} // namespace

bool IdentifyFile(const std::string &path, FileIdentity *identity)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return false;
    *identity = IdentityOf(status);
    return true;
}

bool IdentifyStandardStream(StandardStream stream, FileIdentity *identity)
{
    struct stat status {};
    if (fstat(stream == StandardStream::Input ? STDIN_FILENO : STDOUT_FILENO, &status) != 0 ||
        !S_ISREG(status.st_mode))
        return false;
    *identity = IdentityOf(status);
    return true;
}

std::vector<std::string> LoadedFiles()
{
    // Each line: address, permissions, offset, device, inode, then the path of a file's mapping.
    std::vector<std::string> files;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string skipped;
        for (int field = 0; field < 5; ++field)
            fields >> skipped;
        std::string path;
        std::getline(fields >> std::ws, path);
        if (!path.empty() && path[0] == '/' && std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
    }
    return files;
}

std::string LinkTarget(const std::string &path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    // A chain that reaches a file: the file's own path.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (resolved)
        return resolved.get();
    // A chain that ends in a name no file has yet: that name, link by link.
    std::string name = path;
    for (int links = 0; links < 40 && lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode); ++links) {
        char target[PATH_MAX];
        const ssize_t length = readlink(name.c_str(), target, sizeof target);
        if (length <= 0 || length >= static_cast<ssize_t>(sizeof target))
            break;
        const std::string next(target, static_cast<std::size_t>(length));
        name = next[0] == '/' ? next : FolderOf(name) + next;
    }
    return name;
}

OwnFile::Outcome OwnFile::Make(const std::string &newPath, const std::string &model, std::string *error)
{
    CFileDescriptor descriptor(open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!descriptor) {
        *error = ErrnoText(errno);
        return errno == EEXIST ? Outcome::NameTaken : Outcome::Failed;
    }
    // The old file's permissions, and as root (who alone may give a file away) its owner.
    struct stat modelStatus {};
    const bool modelled = model.empty() || stat(model.c_str(), &modelStatus) != 0 ||
                          (fchmod(descriptor.Get(), (modelStatus.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0 &&
                           (geteuid() != 0 || fchown(descriptor.Get(), modelStatus.st_uid, modelStatus.st_gid) == 0));
    struct stat status {};
    const bool known = modelled && fstat(descriptor.Get(), &status) == 0;
    const int failure = errno;
    descriptor.Reset();
    if (!known) {
        unlink(newPath.c_str());
        *error = ErrnoText(failure);
        return Outcome::Failed;
    }
    path = newPath;
    identity = IdentityOf(status);
    made = true;
    return Outcome::Made;
}

bool OwnFile::StillOurs() const
{
    struct stat status {};
    return made && lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && IdentityOf(status) == identity;
}

void OwnFile::Remove()
{
    if (StillOurs())
        unlink(path.c_str());
    made = false;
}

bool OwnFile::Replace(const std::string &target, std::string *error)
{
    if (!StillOurs()) {
        *error = "it is no longer there";
        return false;
    }
    struct stat status {};
    if (stat(target.c_str(), &status) == 0)
        chmod(path.c_str(), status.st_mode & 07777);
    if (rename(path.c_str(), target.c_str()) != 0) {
        *error = ErrnoText(errno);
        return false;
    }
    made = false;
    return true;
}

std::string ModulePathOf(const void *address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return {};
    char path[4096];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return length == 0 || length >= sizeof path ? std::string() : std::string(path, length);
}

void WriteStderr(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::string SystemErrorText(HRESULT hr)
{
    // A Win32 error from the platform's file calls (some calls return it as a positive
    // number): the system's text of its errno.
    if (hr > 0 && hr <= 0xFFFF)
        hr = HRESULT_FROM_WIN32(static_cast<DWORD>(hr));
    if (static_cast<DWORD>(hr) >> 16 == (0x8000 | FACILITY_WIN32)) {
        for (const ErrorName &name : kFileErrors) {
            if (HRESULT_FROM_WIN32(name.win32) == hr)
                return ErrnoText(name.errnoValue);
        }
    }
    // The platform's loader reports every failure to load a module so.
    if (hr == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND))
        return "the specified module could not be found";
    char text[32];
    std::snprintf(text, sizeof text, "error 0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string ErrnoText(int error) { return std::strerror(error); }
