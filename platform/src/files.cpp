// Win32 files over POSIX descriptors. Every open handle is kept in one table, with the file's
// device and inode and the handle's access and share mode, so that an open or a deletion that
// the share modes of the file's other handles forbid fails as on the platform, before the file
// is touched. Opening, deleting and closing hold the table's lock throughout, so the share check
// and the change it guards are one step for the process. A write holds only a reference to its
// handle's descriptor, which stays open until the last of them returns.
#include <windows.h>

#include "standin/faults.h"
#include "standin/file_log.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using standin::Call;
using standin::CountCall;
using standin::FileEvent;
using standin::PlannedFailure;

namespace {

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId &other) const { return device == other.device && inode == other.inode; }
};

FileId IdOf(const struct stat &status) { return {status.st_dev, status.st_ino}; }

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor(descriptor) {}
    Descriptor(Descriptor &&other) noexcept : descriptor(other.descriptor) { other.descriptor = -1; }
    ~Descriptor()
    {
        if (descriptor >= 0)
            close(descriptor);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor &operator=(Descriptor &&) = delete;

    int Get() const { return descriptor; }

private:
    int descriptor;
};

// Share modes between processes, for regular files: every handle marks what it does (reads,
// writes) and what it denies the file's other handles (reading, writing) with a shared
// open-file-description lock on one byte each, far behind any data; the marks go when the
// handle's descriptors close, with the process too. An open takes its own marks first and
// then looks for another handle's mark that forbids it, so two opens that race may both fail,
// but never both succeed. The table above still decides between the handles of one process.
class ShareMarks {
public:
    // Marks the file for a handle of `access` and `share` whose descriptor is `data`; false
    // when another handle's marks forbid the open. A file whose system takes no such locks is
    // left unmarked.
    bool Take(const Descriptor &data, int dataFlags, DWORD access, DWORD share)
    {
        // A shared lock needs a descriptor open for reading: the handle's own, or one of the
        // same file for the marks alone.
        int descriptor = data.Get();
        if ((dataFlags & O_ACCMODE) == O_WRONLY) {
            const std::string self = "/proc/self/fd/" + std::to_string(data.Get());
            companion.emplace(open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
            if (companion->Get() < 0)
                return true;
            descriptor = companion->Get();
        }
        const bool marks[] = {(access & GENERIC_READ) != 0, (access & GENERIC_WRITE) != 0,
                              !(share & FILE_SHARE_READ), !(share & FILE_SHARE_WRITE)};
        for (int mark = 0; mark < kMarks; ++mark) {
            if (marks[mark] && !Lock(descriptor, F_RDLCK, mark))
                return true;
        }
        // What this open does against what others deny, what it denies against what others do.
        const int forbidding[][2] = {{kReads, kDeniesRead}, {kWrites, kDeniesWrite},
                                     {kDeniesRead, kReads}, {kDeniesWrite, kWrites}};
        for (const auto &pair : forbidding) {
            if (marks[pair[0]] && MarkedElsewhere(descriptor, pair[1]))
                return false;
        }
        return true;
    }

private:
    enum { kReads, kWrites, kDeniesRead, kDeniesWrite, kMarks };
    static constexpr off_t kFirstMark = std::numeric_limits<off_t>::max() - kMarks;

    static bool Lock(int descriptor, short type, int mark)
    {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = kFirstMark + mark;
        lock.l_len = 1;
        return fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
    }

    static bool MarkedElsewhere(int descriptor, int mark)
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = kFirstMark + mark;
        lock.l_len = 1;
        return fcntl(descriptor, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    }

    std::optional<Descriptor> companion;
};

struct OpenFile {
    OpenFile(Descriptor &&descriptor, ShareMarks &&marks, FileId id, DWORD access, DWORD share, mode_t mode)
        : descriptor(std::move(descriptor)), marks(std::move(marks)), id(id), access(access), share(share), mode(mode) {}

    Descriptor descriptor;
    ShareMarks marks;
    FileId id;
    DWORD access;
    DWORD share;
    mode_t mode; // the file's type, as the open found it (a handle's file keeps its type)
};

std::mutex tableLock;
std::map<HANDLE, std::shared_ptr<OpenFile>> handles;
UINT_PTR nextHandle = 0x1000; // handle values step by 4, as the platform's do

constexpr DWORD dataAccess = GENERIC_READ | GENERIC_WRITE;

// Whether a handle of `share` forbids another open for `access`.
bool Forbids(DWORD share, DWORD access)
{
    return ((access & GENERIC_READ) && !(share & FILE_SHARE_READ)) ||
           ((access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE));
}

// Whether an open for `access` with `share` conflicts with a handle of the file already open.
// Opens without data access take part in no share check.
bool SharingConflict(FileId id, DWORD access, DWORD share)
{
    if (!(access & dataAccess))
        return false;
    return std::any_of(handles.begin(), handles.end(), [&](const auto &entry) {
        const OpenFile &open = *entry.second;
        return open.id == id && (open.access & dataAccess) && (Forbids(open.share, access) || Forbids(share, open.access));
    });
}

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EBUSY: return ERROR_BUSY;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EIO: return ERROR_IO_DEVICE;
    default: return ERROR_GEN_FAILURE;
    }
}

// The error for a name that does not exist: the file is missing, or already its folder.
DWORD MissingError(const char *name)
{
    const char *slash = std::strrchr(name, '/');
    const std::string folder = !slash ? "." : slash == name ? "/" : std::string(name, slash);
    struct stat status;
    return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Checks a name as the platform's ANSI calls do; ERROR_SUCCESS when it may be used.
DWORD CheckName(const char *name)
{
    if (!name || !*name)
        return ERROR_PATH_NOT_FOUND;
    if (std::strlen(name) >= MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    return ERROR_SUCCESS;
}

// The UTF-8 form of a wide name, checked as the platform's wide calls check a name: its
// length counts wide characters; a name with no exact UTF-8 form (a lone surrogate) is
// ERROR_INVALID_NAME, never replaced by a look-alike.
DWORD WideName(LPCWSTR wide, std::string *name)
{
    if (!wide || !*wide)
        return ERROR_PATH_NOT_FOUND;
    if (static_cast<DWORD>(lstrlenW(wide)) >= MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return ERROR_INVALID_NAME;
    try {
        name->assign(static_cast<size_t>(size), '\0');
    } catch (const std::bad_alloc &) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, name->data(), size, nullptr, nullptr);
    name->pop_back(); // the terminator
    return ERROR_SUCCESS;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

HANDLE FailOpen(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

DWORD FailPointer(DWORD error)
{
    SetLastError(error);
    return INVALID_SET_FILE_POINTER;
}

std::shared_ptr<OpenFile> Find(HANDLE file)
{
    std::lock_guard<std::mutex> hold(tableLock);
    const auto found = handles.find(file);
    return found == handles.end() ? nullptr : found->second;
}

// The open file behind a handle opened for writing; null, with the last error set to
// ERROR_INVALID_HANDLE or ERROR_ACCESS_DENIED, for any other handle.
std::shared_ptr<OpenFile> FindWritable(HANDLE file)
{
    std::shared_ptr<OpenFile> open = Find(file);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
    } else if (!(open->access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        open.reset();
    }
    return open;
}

int OpenFlags(DWORD access)
{
    const int direction = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
                          : (access & GENERIC_WRITE)                          ? O_WRONLY
                                                                              : O_RDONLY;
    return direction | O_CLOEXEC | O_NOCTTY;
}

bool Creates(DWORD disposition)
{
    return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
}

// Opens the file of an already checked request, with the table locked.
HANDLE OpenLocked(const char *name, DWORD access, DWORD share, DWORD disposition)
{
    const int flags = OpenFlags(access);
    // CREATE_NEW only ever creates: any name already there, a folder too, is ERROR_FILE_EXISTS.
    int descriptor = disposition == CREATE_NEW ? -1 : open(name, flags);
    bool existed = descriptor >= 0;
    if (!existed) {
        if (disposition != CREATE_NEW && errno != ENOENT)
            return FailOpen(ErrorFromErrno(errno));
        if (!Creates(disposition))
            return FailOpen(MissingError(name));
        descriptor = open(name, flags | O_CREAT | O_EXCL, 0666);
        if (descriptor < 0 && errno == EEXIST && disposition != CREATE_NEW) {
            // Created meanwhile by another process, or a link to a file yet to be made.
            descriptor = open(name, flags | O_CREAT, 0666);
            existed = true;
        }
        if (descriptor < 0 && errno == EISDIR && disposition == CREATE_NEW)
            return FailOpen(ERROR_FILE_EXISTS); // the name is a folder's
        if (descriptor < 0)
            return FailOpen(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    }
    Descriptor owned(descriptor);
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        return FailOpen(ErrorFromErrno(errno));
    if (S_ISDIR(status.st_mode))
        return FailOpen(ERROR_ACCESS_DENIED);
    const FileId id = IdOf(status);
    if (SharingConflict(id, access, share))
        return FailOpen(ERROR_SHARING_VIOLATION);
    ShareMarks marks;
    if (S_ISREG(status.st_mode) && (access & dataAccess) && !marks.Take(owned, flags, access, share))
        return FailOpen(ERROR_SHARING_VIOLATION);
    // An empty file is left as it is: truncating it would change nothing but make ext4 write
    // the file back at its close (its guard for files rewritten in place), milliseconds a run.
    if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && S_ISREG(status.st_mode) &&
        status.st_size > 0 && ftruncate(descriptor, 0) != 0)
        return FailOpen(ErrorFromErrno(errno));

    const HANDLE handle = reinterpret_cast<HANDLE>(nextHandle);
    handles.emplace(handle, std::make_shared<OpenFile>(std::move(owned), std::move(marks), id, access, share, status.st_mode));
    nextHandle += 4;
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                           : ERROR_SUCCESS);
    return handle;
}

// An open of a checked name, after its call was counted: the planned failure, or the open.
HANDLE OpenNamed(const char *name, DWORD access, DWORD share, DWORD disposition, const PlannedFailure &planned)
{
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
        return FailOpen(ERROR_INVALID_PARAMETER);
    if (planned.fails)
        return FailOpen(planned.error);
    try {
        std::lock_guard<std::mutex> hold(tableLock);
        return OpenLocked(name, access, share, disposition);
    } catch (const std::bad_alloc &) {
        return FailOpen(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// The kind of file GetFileType reports, as the platform reports its own: character devices
// (consoles, NUL) as FILE_TYPE_CHAR, pipes and sockets as FILE_TYPE_PIPE, files and disk
// devices as FILE_TYPE_DISK.
DWORD TypeOf(mode_t mode)
{
    if (S_ISCHR(mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(mode) || S_ISSOCK(mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_DISK;
}

// The deletion of a checked name, after its call was counted. What the platform cannot delete
// through DeleteFile (folders, devices, pipes) is refused with ERROR_ACCESS_DENIED; a symbolic
// link loses its own name.
BOOL DeleteNamed(const char *name, const PlannedFailure &planned)
{
    if (planned.fails)
        return Fail(planned.error);
    std::lock_guard<std::mutex> hold(tableLock);
    struct stat status;
    if (lstat(name, &status) != 0)
        return Fail(errno == ENOENT ? MissingError(name) : ErrorFromErrno(errno));
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    const FileId id = IdOf(status);
    const bool held = std::any_of(handles.begin(), handles.end(), [&](const auto &entry) {
        return entry.second->id == id && !(entry.second->share & FILE_SHARE_DELETE);
    });
    if (held)
        return Fail(ERROR_SHARING_VIOLATION);
    if (unlink(name) != 0)
        return Fail(ErrorFromErrno(errno));
    return TRUE;
}

// The new position of a seek, or an error.
DWORD SeekTarget(const OpenFile &file, LONGLONG distance, DWORD moveMethod, LONGLONG *target)
{
    LONGLONG base = 0;
    if (moveMethod == FILE_CURRENT) {
        base = lseek(file.descriptor.Get(), 0, SEEK_CUR);
    } else if (moveMethod == FILE_END) {
        struct stat status;
        base = fstat(file.descriptor.Get(), &status) == 0 ? status.st_size : -1;
    }
    if (base < 0)
        return ErrorFromErrno(errno);
    if (__builtin_add_overflow(base, distance, target))
        return ERROR_INVALID_PARAMETER;
    return *target < 0 ? ERROR_NEGATIVE_SEEK : ERROR_SUCCESS;
}

// The log of file events (standin/file_log.h): looked at only while it records.
std::atomic<bool> logging{false};
std::mutex logLock;
std::vector<FileEvent> fileLog;

void Record(FileEvent::Kind kind, HANDLE file, LONGLONG offset, const BYTE *bytes = nullptr, DWORD length = 0)
{
    if (!logging)
        return;
    std::lock_guard<std::mutex> hold(logLock);
    fileLog.push_back({kind, file, offset, std::vector<BYTE>(bytes, bytes + length)});
}

} // namespace

namespace standin {

void StartFileLog()
{
    std::lock_guard<std::mutex> hold(logLock);
    fileLog.clear();
    logging = true;
}

std::vector<FileEvent> StopFileLog()
{
    std::lock_guard<std::mutex> hold(logLock);
    logging = false;
    return std::move(fileLog);
}

} // namespace standin

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD, HANDLE)
{
    const PlannedFailure planned = CountCall(Call::CreateFileA);
    if (const DWORD error = CheckName(fileName))
        return FailOpen(error);
    return OpenNamed(fileName, desiredAccess, shareMode, creationDisposition, planned);
}

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD, HANDLE)
{
    const PlannedFailure planned = CountCall(Call::CreateFileW);
    std::string name;
    if (const DWORD error = WideName(fileName, &name))
        return FailOpen(error);
    return OpenNamed(name.c_str(), desiredAccess, shareMode, creationDisposition, planned);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped)
{
    const PlannedFailure planned = CountCall(Call::WriteFile);
    if (written)
        *written = 0;
    const std::shared_ptr<OpenFile> open = FindWritable(file);
    if (!open)
        return FALSE;
    if (!buffer && count > 0)
        return Fail(ERROR_NOACCESS);
    const int descriptor = open->descriptor.Get();
    LONGLONG at = -1; // a positional write's offset
    if (overlapped) {
        at = static_cast<LONGLONG>(static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32 | overlapped->Offset);
        if (at < 0)
            return Fail(ERROR_INVALID_PARAMETER);
    }
    const DWORD goal = planned.fails ? std::min(count, planned.partial) : count;
    const LONGLONG start = at >= 0 ? at : logging ? lseek(descriptor, 0, SEEK_CUR) : 0;
    DWORD done = 0;
    // What reached the file is logged however the write ends.
    struct LogOnReturn {
        HANDLE file;
        LONGLONG start;
        const BYTE *bytes;
        const DWORD &done;
        ~LogOnReturn()
        {
            if (done > 0)
                Record(FileEvent::Kind::Write, file, start, bytes, done);
        }
    } logOnReturn{file, start, static_cast<const BYTE *>(buffer), done};
    while (done < goal) {
        // One write(2) moves at most 0x7FFFF000 bytes; the loop also takes any other short write.
        const BYTE *from = static_cast<const BYTE *>(buffer) + done;
        const ssize_t put = at >= 0 ? ::pwrite(descriptor, from, goal - done, static_cast<off_t>(at + done))
                                    : ::write(descriptor, from, goal - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno == ESPIPE && at >= 0 && done == 0) {
            at = -1; // a pipe or a device without positions: the offset is ignored
            logOnReturn.start = logging ? lseek(descriptor, 0, SEEK_CUR) : 0;
            continue;
        }
        if (put <= 0)
            return Fail(put < 0 ? ErrorFromErrno(errno) : ERROR_DISK_FULL);
        done += static_cast<DWORD>(put);
        if (written)
            *written = done;
    }
    if (planned.fails)
        return Fail(planned.error);
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod)
{
    const PlannedFailure planned = CountCall(Call::SetFilePointer);
    const std::shared_ptr<OpenFile> open = Find(file);
    if (!open)
        return FailPointer(ERROR_INVALID_HANDLE);
    if (moveMethod > FILE_END)
        return FailPointer(ERROR_INVALID_PARAMETER);
    if (planned.fails)
        return FailPointer(planned.error);
    const LONGLONG move = distanceHigh ? static_cast<LONGLONG>(static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32 |
                                                               static_cast<DWORD>(distance))
                                       : distance;
    LONGLONG target = 0;
    if (const DWORD error = SeekTarget(*open, move, moveMethod, &target))
        return FailPointer(error);
    if (!distanceHigh && target > static_cast<LONGLONG>(0xFFFFFFFF))
        return FailPointer(ERROR_INVALID_PARAMETER);
    if (lseek(open->descriptor.Get(), target, SEEK_SET) < 0)
        return FailPointer(ErrorFromErrno(errno));
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(target) >> 32);
    const DWORD low = static_cast<DWORD>(target);
    if (low == INVALID_SET_FILE_POINTER)
        SetLastError(ERROR_SUCCESS);
    return low;
}

BOOL SetEndOfFile(HANDLE file)
{
    const PlannedFailure planned = CountCall(Call::SetEndOfFile);
    const std::shared_ptr<OpenFile> open = FindWritable(file);
    if (!open)
        return FALSE;
    if (planned.fails)
        return Fail(planned.error);
    const off_t position = lseek(open->descriptor.Get(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(open->descriptor.Get(), position) != 0)
        return Fail(ErrorFromErrno(errno));
    Record(FileEvent::Kind::SetEnd, file, position);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    const PlannedFailure planned = CountCall(Call::FlushFileBuffers);
    const std::shared_ptr<OpenFile> open = FindWritable(file);
    if (!open)
        return FALSE;
    if (planned.fails)
        return Fail(planned.error);
    if (fdatasync(open->descriptor.Get()) != 0)
        return Fail(ErrorFromErrno(errno));
    Record(FileEvent::Kind::Flush, file, 0);
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    const std::shared_ptr<OpenFile> open = Find(file);
    struct stat status;
    if (!open || fstat(open->descriptor.Get(), &status) != 0) {
        SetLastError(open ? ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<ULONGLONG>(status.st_size);
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    if (static_cast<DWORD>(size) == INVALID_FILE_SIZE)
        SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL CloseHandle(HANDLE object)
{
    const PlannedFailure planned = CountCall(Call::CloseHandle);
    std::shared_ptr<OpenFile> closing; // its descriptor closes after the table is unlocked
    {
        std::lock_guard<std::mutex> hold(tableLock);
        const auto found = handles.find(object);
        if (found == handles.end())
            return Fail(ERROR_INVALID_HANDLE);
        closing = std::move(found->second);
        handles.erase(found);
    }
    if (planned.fails)
        return Fail(planned.error);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName)
{
    const PlannedFailure planned = CountCall(Call::DeleteFileA);
    if (const DWORD error = CheckName(fileName))
        return Fail(error);
    return DeleteNamed(fileName, planned);
}

BOOL DeleteFileW(LPCWSTR fileName)
{
    const PlannedFailure planned = CountCall(Call::DeleteFileW);
    std::string name;
    if (const DWORD error = WideName(fileName, &name))
        return Fail(error);
    return DeleteNamed(name.c_str(), planned);
}

DWORD GetFileAttributesW(LPCWSTR fileName)
{
    std::string name;
    if (const DWORD error = WideName(fileName, &name)) {
        SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat status;
    if (lstat(name.c_str(), &status) != 0) {
        SetLastError(errno == ENOENT ? MissingError(name.c_str()) : ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISLNK(status.st_mode)) {
        struct stat target;
        const bool folder = stat(name.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        return FILE_ATTRIBUTE_REPARSE_POINT | (folder ? FILE_ATTRIBUTE_DIRECTORY : 0);
    }
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}

DWORD GetFileType(HANDLE file)
{
    const std::shared_ptr<OpenFile> open = Find(file);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    return TypeOf(open->mode);
}
