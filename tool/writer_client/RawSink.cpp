/*
 * Stores the bytes the writer hands over, either with WriteFile or through the C stream of
 * standard output, and keeps the first failure for the tool to ask about later. A successful
 * OpenTarget sets either `file` or `stream`, and Open, Write and Close choose their path by which
 * one is set. Errors in Write and Close pass through FailFile or FailStream, whose result goes
 * back to the writer. The object counts its references and deletes itself at the last Release.
 */
#include "tool/writer_client/RawSink.h"

#include <cerrno>
#include <new>

#include "tool/host_system/HostSystem.h"
#include "tool/host_system/WidePath.h"

CRawSink *CRawSink::Create() { return new (std::nothrow) CRawSink(); }

// Standard output is unbuffered and the file is written with WriteFile: each Write goes to
// the system at once, so a write that fails has stored exactly what the system took.
HRESULT CRawSink::OpenTarget(const std::string &path, std::string *error)
{
    if (path == "-") {
        if (!SetBinaryStdout()) {
            *error = "standard output cannot take binary data";
            return E_FAIL;
        }
        // setvbuf must come before any other operation on the stream, so nothing may be printed to
        // standard output before this point.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        stream = stdout;
        return S_OK;
    }
#ifdef _WIN32
    file.Attach(CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
#else
    file.Attach(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
#endif
    if (!file) {
        // The code is kept as an HRESULT so that the caller can tell a file in use from other
        // failures: ERROR_SHARING_VIOLATION, 32, becomes 0x80070020. A failed open is only
        // returned, not recorded, so Failed() stays false.
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        *error = SystemErrorText(hr);
        return hr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRawSink::QueryInterface(REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IWavWriterSink)
        return E_NOINTERFACE;
    *object = static_cast<IWavWriterSink *>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CRawSink::AddRef() { return ++references; }

ULONG STDMETHODCALLTYPE CRawSink::Release()
{
    // The new count is held in a local because the member is gone after the delete.
    const ULONG left = --references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE CRawSink::SetFormat(const WAVEFORMATEX *) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRawSink::GetFormat(WAVEFORMATEX *) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRawSink::Seek(LONGLONG, DWORD, LONGLONG *) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRawSink::Tell(LONGLONG *) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRawSink::Read(LONG, BYTE *, LONG *) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CRawSink::Flush() { return E_NOTIMPL; }

// The output is already open: the tool opened it before the graph was built, so that a name
// that cannot be created is reported before anything streams.
HRESULT STDMETHODCALLTYPE CRawSink::Open(LONG, BSTR)
{
    // A sink that only served to learn the format has neither output and refuses here.
    return file || stream ? S_OK : E_UNEXPECTED;
}

HRESULT STDMETHODCALLTYPE CRawSink::Write(LONG count, const BYTE *data, LONG *done)
{
    if (done)
        *done = 0;
    if (!file && !stream)
        return E_UNEXPECTED;
    // An empty write succeeds before the pointer is looked at, so null data with a count of 0 is
    // no error.
    if (count <= 0)
        return S_OK;
    if (!data)
        return E_POINTER;
    if (stream) {
        // fwrite need not set errno; cleared first, it cannot carry an older error, and a 0 left
        // here becomes EIO in FailStream.
        errno = 0;
        const std::size_t stored = std::fwrite(data, 1, static_cast<std::size_t>(count), stream);
        // A short write still counts: if 1000 of 4096 bytes are taken, bytesStored grows by 1000,
        // *done is 1000 and the call fails.
        bytesStored += static_cast<LONGLONG>(stored);
        if (done)
            *done = static_cast<LONG>(stored);
        return stored == static_cast<std::size_t>(count) ? S_OK : FailStream(errno);
    }
    DWORD written = 0;
    const BOOL wrote = WriteFile(file.Get(), data, static_cast<DWORD>(count), &written, nullptr);
    const DWORD error = wrote ? ERROR_SUCCESS : GetLastError();
    bytesStored += written;
    if (done)
        *done = static_cast<LONG>(written);
    if (!wrote)
        return FailFile(error);
    // WriteFile can succeed with fewer bytes than asked; that is reported as a full disk.
    return written == static_cast<DWORD>(count) ? S_OK : FailFile(ERROR_DISK_FULL);
}

HRESULT STDMETHODCALLTYPE CRawSink::Close()
{
    if (stream) {
        errno = 0;
        const bool flushed = std::fflush(stream) == 0;
        const int error = errno;
        // The stream is flushed but not closed. Once it is null, a second Close returns S_OK and a
        // later Write E_UNEXPECTED.
        stream = nullptr;
        return flushed ? S_OK : FailStream(error);
    }
    if (!file)
        return S_OK;
    const BOOL closed = file.Reset();
    const DWORD error = closed ? ERROR_SUCCESS : GetLastError();
    return closed ? S_OK : FailFile(error);
}

HRESULT CRawSink::FailFile(DWORD error)
{
    // Later failures return the first one too, so the cause is not hidden by what follows from it.
    // ERROR_SUCCESS is replaced because as an HRESULT it would be S_OK.
    if (SUCCEEDED(failure)) {
        failure = HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
        failureText = SystemErrorText(failure);
    }
    return failure;
}

HRESULT CRawSink::FailStream(int error)
{
    if (SUCCEEDED(failure)) {
        error = error != 0 ? error : EIO;
        // A full disk gets the same HRESULT as a short WriteFile; other errno values are not Win32
        // codes, so they become E_FAIL and only the text tells them apart.
        failure = error == ENOSPC ? HRESULT_FROM_WIN32(ERROR_DISK_FULL) : E_FAIL;
        // A pipe whose reader has gone, or a standard output the tool was started without.
        failureText = error == EPIPE || error == EBADF ? "standard output was closed (" + ErrnoText(error) + ")"
                                                       : ErrnoText(error);
    }
    return failure;
}
