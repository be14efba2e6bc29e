// Owner types of the core's resources: the output file's handle and the reference on the
// installed host sink. Each gives its resource back when it is reset or destroyed.
#pragma once

#include <windows.h>

#include "WavWriterInterfaces.h"

// An open file handle, or INVALID_HANDLE_VALUE; closed when reset or destroyed.
class CFileHandle {
public:
    CFileHandle() = default;
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle &) = delete;
    CFileHandle &operator=(const CFileHandle &) = delete;

    bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle; }

    // Takes over a handle that CreateFileA returned (INVALID_HANDLE_VALUE included).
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

// One counted reference on the host's sink, or none. Releasing never calls the sink's Close.
class CSinkRef {
public:
    CSinkRef() = default;
    ~CSinkRef() { Reset(); }
    CSinkRef(const CSinkRef &) = delete;
    CSinkRef &operator=(const CSinkRef &) = delete;

    explicit operator bool() const { return sink != nullptr; }
    IWavWriterSink *operator->() const { return sink; }

    // Takes over a reference that QueryInterface added.
    void Attach(IWavWriterSink *referenced)
    {
        Reset();
        sink = referenced;
    }

    void Reset()
    {
        if (IWavWriterSink *held = sink) {
            sink = nullptr;
            held->Release();
        }
    }

private:
    IWavWriterSink *sink = nullptr;
};
