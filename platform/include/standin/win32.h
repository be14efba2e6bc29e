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

// Win32 error numbers (the platform's values; LONG as the platform's ERROR_* literals).
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG NO_ERROR = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_WRITE_PROTECT = 19;
constexpr LONG ERROR_GEN_FAILURE = 31;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_HANDLE_EOF = 38;
constexpr LONG ERROR_HANDLE_DISK_FULL = 39;
constexpr LONG ERROR_NOT_SUPPORTED = 50;
constexpr LONG ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_INVALID_NAME = 123;
constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_NEGATIVE_SEEK = 131;
constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
constexpr LONG ERROR_BUSY = 170;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
constexpr LONG ERROR_FILE_TOO_LARGE = 223;
constexpr LONG ERROR_NOACCESS = 998;
constexpr LONG ERROR_INVALID_FLAGS = 1004;
constexpr LONG ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr LONG ERROR_IO_DEVICE = 1117;
constexpr LONG ERROR_CANT_RESOLVE_FILENAME = 1921;

// The calling thread's last error.
DWORD GetLastError();
void SetLastError(DWORD error);

// Files.
struct SECURITY_ATTRIBUTES; // accepted and ignored
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES *;
struct OVERLAPPED; // asynchronous I/O is not supported: a non-null one fails with ERROR_NOT_SUPPORTED
using LPOVERLAPPED = OVERLAPPED *;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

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
// reached the file before it.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
// Moves the file pointer; the distance is 64-bit when `distanceHigh` is given (which then
// receives the high part of the new position). A failure returns INVALID_SET_FILE_POINTER and
// sets the last error; a success whose low part is INVALID_SET_FILE_POINTER sets it to 0. Without
// `distanceHigh` a new position that does not fit in 32 bits fails (ERROR_INVALID_PARAMETER).
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
// Cuts or extends the file at the file pointer.
BOOL SetEndOfFile(HANDLE file);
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

constexpr DWORD FILE_TYPE_UNKNOWN = 0;
constexpr DWORD FILE_TYPE_DISK = 1;
constexpr DWORD FILE_TYPE_CHAR = 2;
constexpr DWORD FILE_TYPE_PIPE = 3;
// What a handle is open on: FILE_TYPE_CHAR for a character device (NUL, a console),
// FILE_TYPE_PIPE for a pipe or socket, FILE_TYPE_DISK for a file (or a disk device).
// FILE_TYPE_UNKNOWN with the last error set for a handle that is not open.
DWORD GetFileType(HANDLE file);

// Critical sections: recursive locks over std::recursive_mutex.
struct CriticalSectionLock;
struct CRITICAL_SECTION {
    CriticalSectionLock *lock;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION *;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Time.
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();

// Wide and multibyte strings. CP_ACP is UTF-8 here. Length -1 takes the source with its
// terminator; a destination size of 0 asks for the size needed; a result that does not fit
// fails with ERROR_INSUFFICIENT_BUFFER and returns 0. Surrogate pairs are joined; a lone
// surrogate or a value beyond U+10FFFF becomes the default character ('?' or the caller's) in
// CP_ACP and U+FFFD in CP_UTF8, and malformed UTF-8 becomes U+FFFD, unless the
// *_ERR_INVALID_CHARS flag asks for ERROR_NO_UNICODE_TRANSLATION instead.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;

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
