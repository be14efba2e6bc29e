/*
 * Answers the tool's questions to a POSIX system: whether a signal came, where the program lies,
 * whether an input can be read, and how an error reads as text. WatchInterrupt has to run before
 * Interrupted can report a signal, because the two meet only in the flag that the handler sets.
 * SystemErrorText turns a Win32 code back into an errno for ErrnoText where the table knows it,
 * and otherwise gives a fixed text or the bare code.
 */
#include "HostSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The handler can cut in between any two instructions, so the flag has a type that is stored
// whole. Once set it stays set.
volatile sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

// Win32 errors of file calls, as the platform reports the system's errno, and back.
struct ErrorName {
    DWORD win32;
    int errnoValue;
};
// Searched by the Win32 code, which no two rows share. Errno values do repeat: both not-found
// codes read as ENOENT.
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
    // Zeroed flags leave out SA_RESTART, so a read blocked when the signal comes can return with
    // EINTR instead of resuming unnoticed.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool SetBinaryStdout() { return true; }

std::string ExecutableDirectory()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminating zero, so the returned length bounds the string.
    const std::string executable(path, static_cast<std::size_t>(length));
    // The slash is kept so that a file name can be appended directly: "/opt/bin/tool" gives
    // "/opt/bin/".
    return executable.substr(0, executable.rfind('/') + 1);
}

bool PathExists(const std::string &path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

bool CheckInputFile(const std::string &path, std::string *sentence)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        // Saved first, since building the sentence may change errno.
        const int error = errno;
        *sentence = error == ENOENT ? "input '" + path + "' does not exist."
                                    : "cannot read input '" + path + "': " + ErrnoText(error) + ".";
        return false;
    }
    struct stat status {};
    // Opening a folder for reading succeeds on POSIX, so the type needs its own question.
    const bool isFolder = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
    close(descriptor);
    if (isFolder) {
        *sentence = "input '" + path + "' is a folder, not a file.";
        return false;
    }
    return true;
}

std::string SystemErrorText(HRESULT hr)
{
    // A Win32 error from the platform's file calls (some calls return it as a positive
    // number): the system's text of its errno.
    if (hr > 0 && hr <= 0xFFFF)
        hr = HRESULT_FROM_WIN32(static_cast<DWORD>(hr));
    // An HRESULT made from a Win32 code has 0x8007 in its upper half: ERROR_ACCESS_DENIED, 5,
    // arrives as 0x80070005 and finds EACCES.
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
