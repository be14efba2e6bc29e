// Owner of the core's output file handle; the reference on the installed host sink is a
// ComPtr<IWavWriterSink> (releasing it never calls the sink's Close).
#pragma once

#include <windows.h>


// An open file handle, or INVALID_HANDLE_VALUE; closed when reset or destroyed.
class CFileHandle {
public:
    CFileHandle() = default;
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

    void Close()
    {
        if (IsOpen()) {
            CloseHandle(handle);
            handle = INVALID_HANDLE_VALUE;
        }
    }

private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};
