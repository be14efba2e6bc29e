/*
 * Answers the tool's questions to Windows by way of Win32 and the C runtime, with names coming in
 * as UTF-8 and widened for each call that takes one. Console events arrive on a thread of the
 * system's own. The handler records the first of them in one atomic pointer, which the status and
 * text functions read, and InterruptAnswered releases a handler that waits. Files are told apart
 * by volume and file id read from an open handle, and OwnFile checks that identity again before it
 * deletes or replaces anything. Input goes through C runtime descriptors, whose failures come as
 * errno values, while the Win32 calls report through GetLastError.
 */
#include "tool/host_system/HostSystem.h"

#include <fcntl.h>
#include <io.h>
#include <psapi.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "owners/FileHandle.h"
#include "tool/host_system/WidePath.h"

namespace {

// The console events a run answers by finishing its output, the exit status each calls for
// (as the shell reports the signal of the same meaning), and how the user is told of it.
// The last three end the process as soon as the handler returns, so their handler waits for
// the run to finish its output first.
struct WatchedEvent {
    DWORD event;
    int status;
    bool waits;
    const char *text;
};
const WatchedEvent kWatchedEvents[] = {
    {CTRL_C_EVENT, 128 + 2, false, "by Ctrl-C"},
    {CTRL_BREAK_EVENT, 128 + 2, false, "by Ctrl-Break"},
    {CTRL_CLOSE_EVENT, 128 + 1, true, "because the console closed"},
    {CTRL_LOGOFF_EVENT, 128 + 15, true, "because the user logs off"},
    {CTRL_SHUTDOWN_EVENT, 128 + 15, true, "because the system shuts down"},
};

// Points into kWatchedEvents, which lives as long as the process. One pointer carries status and
// text together, so a reader can't see the status of one event with the text of another.
std::atomic<const WatchedEvent *> interrupt{nullptr};
// Set once the run has finished its output; a waiting handler may return then.
HANDLE answered = nullptr;
// Windows gives a close, logoff or shutdown handler a few seconds before it ends the process.
constexpr DWORD kAnswerWaitMilliseconds = 4500;

// TRUE tells Windows the event is dealt with, which keeps its default handler from ending the
// process on Ctrl-C. FALSE passes an event that the table lacks to the next handler.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    for (const WatchedEvent &watched : kWatchedEvents) {
        if (watched.event != event)
            continue;
        const WatchedEvent *none = nullptr;
        // Only the first event replaces the null pointer. A second Ctrl-C finds it set and changes
        // nothing.
        interrupt.compare_exchange_strong(none, &watched);
        // The request has to be recorded before this wait: the run stops because of it and then
        // sets the event. If the run takes longer than the limit, the handler returns all the
        // same.
        if (watched.waits && answered)
            WaitForSingleObject(answered, kAnswerWaitMilliseconds);
        return TRUE;
    }
    return FALSE;
}

} // namespace

void WatchInterrupt()
{
    // A manual-reset event, not set at first. Once set it stays set, so a close event that comes
    // after the output is finished returns at once. It is created before the handler is
    // registered, so the handler finds it from its first call.
    if (!answered)
        answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int InterruptStatus()
{
    // Loaded once, so that the test and the use see the same value even if an event arrives
    // between them.
    const WatchedEvent *watched = interrupt.load();
    return watched ? watched->status : 0;
}

std::string InterruptText()
{
    const WatchedEvent *watched = interrupt.load();
    return watched ? watched->text : "";
}

void InterruptAnswered()
{
    if (answered)
        SetEvent(answered);
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

// In text mode the C runtime would write a carriage return before every byte of value 10, which
// would corrupt raw samples.
bool SetBinaryStdout() { return _setmode(_fileno(stdout), _O_BINARY) != -1; }

std::string ExecutableDirectory()
{
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer's size means that the path was cut off, so it is treated as
    // unknown.
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    const std::string executable = Utf8Text(path);
    // For C:\tools\wavwriter.exe the last separator is at index 8, and the first 9 characters are
    // kept. With no separator, npos + 1 wraps to 0 and the result is empty.
    return executable.substr(0, executable.find_last_of("\\/") + 1);
}

bool PathExists(const std::string &path) { return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

PathKind KindOfPath(const std::string &path)
{
    // A device name (NUL, CON, COM1, with any extension) opens the device, wherever it lies.
    CFileHandle file(CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return PathKind::Missing;
    BY_HANDLE_FILE_INFORMATION information{};
    const DWORD type = GetFileType(file.Get());
    const bool known = GetFileInformationByHandle(file.Get(), &information) != 0;
    file.Reset();
    // The type is tested before the attributes because a device has no file information to ask
    // for; `known` is false there.
    if (type != FILE_TYPE_DISK)
        return PathKind::Device;
    if (known && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return PathKind::Folder;
    return PathKind::File;
}

namespace {

// Shares everything, so that a handle held here for a moment doesn't stop another program from
// reading, writing, renaming or deleting the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The file a name leads to (through links), opened with only `access`, which no other
// handle's sharing refuses unless it asks for data or deletion.
HANDLE OpenExisting(const std::string &path, DWORD access)
{
    // Without FILE_FLAG_BACKUP_SEMANTICS the call refuses to open a folder.
    return CreateFileW(WidePath(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

// FileIdInfo, which Wine answers for its standard handles as well (without their volume).
bool IdentityOf(HANDLE file, FileIdentity *identity)
{
    FILE_ID_INFO information{};
    if (!GetFileInformationByHandleEx(file, FileIdInfo, &information, sizeof information))
        return false;
    identity->volume = information.VolumeSerialNumber;
    static_assert(sizeof information.FileId.Identifier == sizeof identity->id);
    // The 128-bit id fills the two 64-bit words byte for byte. They are only compared for
    // equality, so the byte order doesn't matter.
    std::memcpy(identity->id, information.FileId.Identifier, sizeof identity->id);
    return true;
}

// Has to run straight after the call that failed, before another system call overwrites the
// thread's last error.
std::string LastErrorText() { return SystemErrorText(HRESULT_FROM_WIN32(GetLastError())); }

} // namespace

bool IdentifyFile(const std::string &path, FileIdentity *identity)
{
    const CFileHandle file(OpenExisting(path, FILE_READ_ATTRIBUTES));
    return file && IdentityOf(file.Get(), identity);
}

bool IdentifyStandardStream(StandardStream stream, FileIdentity *identity)
{
    const HANDLE handle = GetStdHandle(stream == StandardStream::Input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
    // GetStdHandle gives null when the process has no such stream and INVALID_HANDLE_VALUE on
    // failure, so both are ruled out before the handle is used.
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
           IdentityOf(handle, identity);
}

std::vector<std::string> LoadedFiles()
{
    std::vector<HMODULE> modules(256);
    DWORD needed = 0;
    // Asks again with a larger list while the modules don't fit: with 8-byte handles, 300 modules
    // need 2400 bytes where 256 entries hold 2048, so the list grows to 300.
    while (EnumProcessModules(GetCurrentProcess(), modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                              &needed) &&
           needed > modules.size() * sizeof(HMODULE))
        modules.resize(needed / sizeof(HMODULE));
    // Drops the entries that were not filled: 320 bytes needed leaves 40 of the 256.
    modules.resize(std::min<std::size_t>(modules.size(), needed / sizeof(HMODULE)));
    std::vector<std::string> files;
    std::wstring path(32768, L'\0');
    for (const HMODULE module : modules) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length > 0 && length < path.size())
            files.push_back(Utf8Text(path.substr(0, length)));
    }
    return files;
}

std::string LinkTarget(const std::string &path)
{
    const CFileHandle file(OpenExisting(path, 0));
    std::wstring final(32768, L'\0');
    const DWORD length = file ? GetFinalPathNameByHandleW(file.Get(), final.data(),
                                                                   static_cast<DWORD>(final.size()),
                                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)
                                       : 0;
    // Zero covers a name that can't be opened as well as a failed query. A length beyond the
    // buffer is the size that would have been needed, with no usable text.
    if (length == 0 || length >= final.size())
        return path;
    final.resize(length);
    // The system's long form: \\?\C:\... for a drive, \\?\UNC\server\share\... for a share.
    const std::wstring unc = L"\\\\?\\UNC\\";
    // The share's prefix begins with this one too, so it must be tested first; otherwise
    // \\?\UNC\server\share would become UNC\server\share instead of \\server\share.
    const std::wstring local = L"\\\\?\\";
    if (final.compare(0, unc.size(), unc) == 0)
        final = L"\\\\" + final.substr(unc.size());
    else if (final.compare(0, local.size(), local) == 0)
        final = final.substr(local.size());
    return Utf8Text(final);
}

OwnFile::Outcome OwnFile::Make(const std::string &newPath, const std::string &, std::string *error)
{
    // Made without data access: the writer opens it for writing afterwards. A name that
    // exists (a link to no file yet too) is not opened. The security and attributes of a
    // file it replaces are the replaced file's (ReplaceFileW).
    const CFileHandle file(CreateFileW(WidePath(newPath).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        // Kept at once, because fetching the message text makes further system calls that can
        // change the last error.
        const DWORD failure = GetLastError();
        *error = SystemErrorText(HRESULT_FROM_WIN32(failure));
        return failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS ? Outcome::NameTaken : Outcome::Failed;
    }
    if (!IdentityOf(file.Get(), &identity)) {
        *error = LastErrorText();
        return Outcome::Failed;
    }
    // The name and the flag are set only once the identity is known, as Remove and Replace act on
    // nothing they can't compare with it.
    path = newPath;
    made = true;
    return Outcome::Made;
}

bool OwnFile::StillOurs() const
{
    FileIdentity now;
    return made && IdentifyFile(path, &now) && now == identity;
}

void OwnFile::Remove()
{
    // Deleted through a handle to the file itself: the very file whose identity it shows.
    const CFileHandle file(OpenExisting(path, DELETE | FILE_READ_ATTRIBUTES));
    FileIdentity now;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    // Marks the file for deletion, which takes place when its last handle closes, here at the end
    // of the function at the earliest. This is what the DELETE access above is for.
    if (made && file && IdentityOf(file.Get(), &now) && now == identity)
        SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition);
    made = false;
}

bool OwnFile::Replace(const std::string &target, std::string *error)
{
    if (!StillOurs()) {
        *error = "it is no longer there";
        return false;
    }
    // The two flags let the replacement go ahead even when the target's attributes or access list
    // can't be carried over. On failure `made` stays set, so a later Remove still applies to the
    // file.
    if (!ReplaceFileW(WidePath(target).c_str(), WidePath(path).c_str(), nullptr,
                      REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
        *error = LastErrorText();
        return false;
    }
    made = false;
    return true;
}

std::string ModulePathOf(const void *address)
{
    HMODULE module = nullptr;
    // Any address inside the module will do, passed in the name's place. The reference count is
    // left alone, so there is no handle to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    return Utf8Text(path);
}

void WriteStderr(const std::string &text)
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, so a redirected stream takes the byte path
    // below. The mode itself is not used.
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        const std::wstring wide = WidePath(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

InputOpening OpenInputDescriptor(const std::string &path, OpenedInput *opened, std::string *cause)
{
    if (path == "-") {
        opened->descriptor = _fileno(stdin);
        // Text mode would turn CR LF pairs into LF and take a byte of value 26 for the end of the
        // input.
        if (_setmode(opened->descriptor, _O_BINARY) == -1) {
            *cause = ErrnoText(errno);
            return InputOpening::Unreadable;
        }
    } else {
        // Asked before the open, so that a missing name and a folder are told apart from other
        // failures.
        const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            *cause = SystemErrorText(HRESULT_FROM_WIN32(error));
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? InputOpening::Missing
                                                                                  : InputOpening::Unreadable;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return InputOpening::Folder;
        const int error = _wsopen_s(&opened->descriptor, WidePath(path).c_str(), _O_RDONLY | _O_BINARY | _O_SEQUENTIAL,
                                    _SH_DENYNO, 0);
        if (error != 0) {
            *cause = ErrnoText(error);
            return InputOpening::Unreadable;
        }
        opened->owned = true;
    }
    struct _stati64 status {};
    if (_fstati64(opened->descriptor, &status) != 0) {
        *cause = ErrnoText(errno);
        return InputOpening::Unreadable;
    }
    opened->file = (status.st_mode & _S_IFMT) == _S_IFREG;
    if (opened->file) {
        // Standard input of 1000 bytes with 44 already read gives start 44 and size 956. A failed
        // query (-1) counts as position 0, and a position past the end gives size 0, not a
        // negative one.
        const std::int64_t position = opened->owned ? 0 : _lseeki64(opened->descriptor, 0, SEEK_CUR);
        opened->start = position > 0 ? position : 0;
        opened->size = std::max<std::int64_t>(0, status.st_size - opened->start);
    }
    return InputOpening::Opened;
}

void CloseInputDescriptor(int descriptor) { _close(descriptor); }

long ReadInputDescriptor(int descriptor, void *buffer, std::size_t bytes)
{
    // _read takes at most INT_MAX bytes at a time; a short read is a read.
    constexpr std::size_t kMostBytes = 1u << 30;
    // The cap of 2^30 also keeps the count within a 32-bit long. A caller that wants more has to
    // read again.
    return _read(descriptor, buffer, static_cast<unsigned>(std::min(bytes, kMostBytes)));
}

long ReadInputDescriptorAt(int descriptor, void *buffer, std::size_t bytes, std::int64_t offset)
{
    // Seek and read are two steps on one shared position, so two threads must not read the same
    // descriptor at the same time.
    if (!SeekInputDescriptor(descriptor, offset))
        return -1;
    return ReadInputDescriptor(descriptor, buffer, bytes);
}

bool SeekInputDescriptor(int descriptor, std::int64_t offset) { return _lseeki64(descriptor, offset, SEEK_SET) >= 0; }

// Both descriptors are ignored, so Watched is not an answer to expect here.
Readiness WaitUntilReadable(int, int) { return InterruptStatus() != 0 ? Readiness::Interrupted : Readiness::Ready; }

std::string SystemErrorText(HRESULT hr)
{
    wchar_t *buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `buffer`, hence
    // the cast and the LocalFree. IGNORE_INSERTS leaves placeholders such as %1 as they are, since
    // no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer)
        text = Utf8Text(std::wstring(buffer, length));
    if (buffer)
        LocalFree(buffer);
    // The system's texts end in a period and a line break; the caller ends the sentence.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // Also reached when trimming left nothing. 0x80004005 would then read "error 0x80004005".
    if (text.empty()) {
        char code[32];
        std::snprintf(code, sizeof code, "error 0x%08X", static_cast<unsigned>(hr));
        text = code;
    }
    return text;
}

std::string ErrnoText(int error) { return std::strerror(error); }
