// Owner of an open file handle.
#pragma once

#include <utility>

#include <windows.h>

// An open file handle, or INVALID_HANDLE_VALUE; closed when reset or destroyed.
class CFileHandle {
public:
    CFileHandle() = default;
    explicit CFileHandle(HANDLE opened) : handle(opened) {}
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle &) = delete;
    CFileHandle &operator=(const CFileHandle &) = delete;

    bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle; }

    // Takes over a handle that CreateFileW returned (INVALID_HANDLE_VALUE included).
    void Reset(HANDLE opened)
    {
        Close();
        handle = opened;
    }

    // CloseHandle's result; TRUE when there was nothing to close.
    BOOL Close()
    {
        if (!IsOpen())
            return TRUE;
        return CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE));
    }

private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};
