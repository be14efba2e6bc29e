// The Win32 calls of the native stand-in: error numbers, files, critical sections, interlocked
// arithmetic, the thread and clock basics, wide/multibyte strings and COM memory and BSTRs.
// Names, types and values are the platform's; behaviour follows the platform's documentation
// and is checked against Wine by the platform tests.
//
// Natively WCHAR is wchar_t (UTF-32) and the ANSI code page is UTF-8. File names are POSIX
// paths. A file handle is synchronous; open handles are tracked in the process by device and
// inode with their access and share mode, so share modes work as on the platform.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Win32 error numbers (the platform's values; LONG as the platform's ERROR_* literals).
#define ERROR_SUCCESS ((LONG)0)
#define NO_ERROR ((LONG)0)
#define ERROR_FILE_NOT_FOUND ((LONG)2)
#define ERROR_PATH_NOT_FOUND ((LONG)3)
#define ERROR_TOO_MANY_OPEN_FILES ((LONG)4)
#define ERROR_ACCESS_DENIED ((LONG)5)
#define ERROR_INVALID_HANDLE ((LONG)6)
#define ERROR_NOT_ENOUGH_MEMORY ((LONG)8)
#define ERROR_INVALID_DATA ((LONG)13)
#define ERROR_OUTOFMEMORY ((LONG)14)
#define ERROR_WRITE_PROTECT ((LONG)19)
#define ERROR_GEN_FAILURE ((LONG)31)
#define ERROR_SHARING_VIOLATION ((LONG)32)
#define ERROR_HANDLE_EOF ((LONG)38)
#define ERROR_HANDLE_DISK_FULL ((LONG)39)
#define ERROR_NOT_SUPPORTED ((LONG)50)
#define ERROR_FILE_EXISTS ((LONG)80)
#define ERROR_INVALID_PARAMETER ((LONG)87)
#define ERROR_DISK_FULL ((LONG)112)
#define ERROR_INSUFFICIENT_BUFFER ((LONG)122)
#define ERROR_INVALID_NAME ((LONG)123)
#define ERROR_MOD_NOT_FOUND ((LONG)126)
#define ERROR_PROC_NOT_FOUND ((LONG)127)
#define ERROR_NEGATIVE_SEEK ((LONG)131)
#define ERROR_DIR_NOT_EMPTY ((LONG)145)
#define ERROR_BUSY ((LONG)170)
#define ERROR_ALREADY_EXISTS ((LONG)183)
#define ERROR_FILENAME_EXCED_RANGE ((LONG)206)
#define ERROR_FILE_TOO_LARGE ((LONG)223)
#define ERROR_NOACCESS ((LONG)998)
#define ERROR_INVALID_FLAGS ((LONG)1004)
#define ERROR_NO_UNICODE_TRANSLATION ((LONG)1113)
#define ERROR_IO_DEVICE ((LONG)1117)
#define ERROR_REVISION_MISMATCH ((LONG)1306)
#define ERROR_CANT_RESOLVE_FILENAME ((LONG)1921)

// The calling thread's last error.
DWORD GetLastError(void);
void SetLastError(DWORD error);

// Files.
typedef struct SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES; // accepted and ignored
typedef SECURITY_ATTRIBUTES *LPSECURITY_ATTRIBUTES;
// The offset of a positional write (WriteFile). Handles are synchronous: the write is complete
// when the call returns, and the other members are not used. (The platform's Offset and
// OffsetHigh share a union with a pointer of the same size.)
typedef struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
} OVERLAPPED;
typedef OVERLAPPED *LPOVERLAPPED;

#define GENERIC_READ ((DWORD)0x80000000)
#define GENERIC_WRITE ((DWORD)0x40000000)

#define FILE_SHARE_READ ((DWORD)0x1)
#define FILE_SHARE_WRITE ((DWORD)0x2)
#define FILE_SHARE_DELETE ((DWORD)0x4)

#define CREATE_NEW ((DWORD)1)
#define CREATE_ALWAYS ((DWORD)2)
#define OPEN_EXISTING ((DWORD)3)
#define OPEN_ALWAYS ((DWORD)4)
#define TRUNCATE_EXISTING ((DWORD)5)

#define FILE_ATTRIBUTE_DIRECTORY ((DWORD)0x10)
#define FILE_ATTRIBUTE_ARCHIVE ((DWORD)0x20)
#define FILE_ATTRIBUTE_NORMAL ((DWORD)0x80)
#define FILE_ATTRIBUTE_REPARSE_POINT ((DWORD)0x400)
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)

#define FILE_BEGIN ((DWORD)0)
#define FILE_CURRENT ((DWORD)1)
#define FILE_END ((DWORD)2)
#define INVALID_SET_FILE_POINTER ((DWORD)0xFFFFFFFF)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

// Opens or creates a file. A name of MAX_PATH bytes or more fails with
// ERROR_FILENAME_EXCED_RANGE, an empty one with ERROR_PATH_NOT_FOUND. An open that an existing
// handle's share mode forbids, or whose own share mode forbids an existing handle's access,
// fails with ERROR_SHARING_VIOLATION before the file is touched. On success the last error is
// ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the file, otherwise 0.
// Attributes, flags and the template are ignored.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// CreateFileA for a wide name, which is used as its UTF-8 form; the length limit counts wide
// characters, and a name with no exact UTF-8 form (a lone surrogate) fails with
// ERROR_INVALID_NAME.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Writes the whole count or fails. After a failure `written` (when given) holds the bytes that
// reached the file before it. With `overlapped` the bytes go to its offset (Offset, OffsetHigh)
// in one positional write (pwrite); on a pipe or a device without positions the offset is
// ignored, as the platform ignores it. The file pointer is then left where it was, where the
// platform moves it behind the bytes written: a caller that mixes positional writes with writes
// at the file pointer moves the pointer itself.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
// Moves the file pointer; the distance is 64-bit when `distanceHigh` is given (which then
// receives the high part of the new position). A failure returns INVALID_SET_FILE_POINTER and
// sets the last error; a success whose low part is INVALID_SET_FILE_POINTER sets it to 0. Without
// `distanceHigh` a new position that does not fit in 32 bits fails (ERROR_INVALID_PARAMETER).
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
// Cuts or extends the file at the file pointer.
BOOL SetEndOfFile(HANDLE file);
// Writes what the file's handle has written through to the device (fdatasync): the data and
// what is needed to read it back, such as the file's size.
BOOL FlushFileBuffers(HANDLE file);
// The size of the file; as SetFilePointer, a success whose low part is INVALID_FILE_SIZE sets the
// last error to 0.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
// Closes a file handle; ERROR_INVALID_HANDLE for a handle that is not open.
BOOL CloseHandle(HANDLE object);
// Deletes a file; ERROR_SHARING_VIOLATION while a handle holds it without FILE_SHARE_DELETE,
// ERROR_ACCESS_DENIED for a folder, a device or a pipe (which DeleteFile does not remove). A
// file whose handles all share deletion loses its name at once (the platform removes it at the
// last close). A symbolic link loses its own name.
BOOL DeleteFileA(LPCSTR fileName);
// DeleteFileA for a wide name, checked as CreateFileW checks it.
BOOL DeleteFileW(LPCWSTR fileName);
// The attributes of the name itself, which is not followed when it is a symbolic link:
// FILE_ATTRIBUTE_REPARSE_POINT for a link (with FILE_ATTRIBUTE_DIRECTORY when it leads to a
// folder), FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_ARCHIVE for anything else (as
// Wine reports a file). INVALID_FILE_ATTRIBUTES with the last error set (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND for a missing folder) when there is no such name; checked as
// CreateFileW checks a name.
DWORD GetFileAttributesW(LPCWSTR fileName);

#define FILE_TYPE_UNKNOWN ((DWORD)0)
#define FILE_TYPE_DISK ((DWORD)1)
#define FILE_TYPE_CHAR ((DWORD)2)
#define FILE_TYPE_PIPE ((DWORD)3)
// What a handle is open on: FILE_TYPE_CHAR for a character device (NUL, a console),
// FILE_TYPE_PIPE for a pipe or socket, FILE_TYPE_DISK for a file (or a disk device).
// FILE_TYPE_UNKNOWN with the last error set for a handle that is not open.
DWORD GetFileType(HANDLE file);

// Critical sections: recursive locks over std::recursive_mutex.
struct CriticalSectionLock;
typedef struct CRITICAL_SECTION {
    struct CriticalSectionLock *lock;
} CRITICAL_SECTION;
typedef CRITICAL_SECTION *LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Time.
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount(void);

// The local date and time (the process's time zone).
typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;
void GetLocalTime(LPSYSTEMTIME time);

// Wide and multibyte strings. CP_ACP is UTF-8 here. Length -1 takes the source with its
// terminator; a destination size of 0 asks for the size needed; a result that does not fit
// fails with ERROR_INSUFFICIENT_BUFFER and returns 0. Surrogate pairs are joined; a lone
// surrogate or a value beyond U+10FFFF becomes the default character ('?' or the caller's) in
// CP_ACP and U+FFFD in CP_UTF8, and malformed UTF-8 becomes U+FFFD, unless the
// *_ERR_INVALID_CHARS flag asks for ERROR_NO_UNICODE_TRANSLATION instead.
#define CP_ACP ((UINT)0)
#define CP_UTF8 ((UINT)65001)
#define MB_ERR_INVALID_CHARS ((DWORD)0x8)
#define WC_ERR_INVALID_CHARS ((DWORD)0x80)

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multi, int multiSize,
                        LPCSTR defaultChar, BOOL *usedDefaultChar);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int multiLength, LPWSTR wide, int wideSize);

// Length of a wide string (0 for null).
int lstrlenW(LPCWSTR text);
// Ordinal comparison: negative, 0 or positive.
int lstrcmpW(LPCWSTR a, LPCWSTR b);
LPWSTR lstrcpyW(LPWSTR destination, LPCWSTR source);
// Copies at most `size` - 1 characters and always terminates (for `size` > 0).
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int size);

// COM task memory.
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);

// BSTRs: length-prefixed (a 32-bit byte count in front of the characters) and zero-terminated,
// as on the platform.
BSTR SysAllocString(const OLECHAR *text);
void SysFreeString(BSTR text);
// Characters of the string, not counting the terminator; 0 for null.
UINT SysStringLen(BSTR text);

#ifdef __cplusplus
}
#endif
