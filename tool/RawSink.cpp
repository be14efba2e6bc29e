/*
 * Stores the bytes it is given unchanged in a file or on standard output, behind the
 * IWavWriterSink interface. OpenTarget must succeed first, since Open and Write only check for the
 * file it leaves. The first error of a Write or Close is kept in failureErrno, from which Failure
 * and FailureText can still report it after the output is closed. The object is reference counted
 * and deletes itself on the last Release.
 */
#include "RawSink.h"

#include <cerrno>
#include <new>

#include "HostSystem.h"
#include "WidePath.h"

// Returns null when memory runs out, so the caller has to check.
CRawSink *CRawSink::Create() { return new (std::nothrow) CRawSink(); }

// Both outputs are unbuffered: each Write goes to the system at once, so a write that fails
// has stored exactly what the system took.
bool CRawSink::OpenTarget(const std::string &path, std::string *error)
{
    if (path == "-") {
        if (!SetBinaryStdout()) {
            *error = "standard output cannot take binary data";
            return false;
        }
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        file = stdout;
        // Standard output belongs to the process: neither Close nor the destructor closes it.
        ownsFile = false;
        return true;
    }
#ifdef _WIN32
    std::FILE *opened = _wfopen(WidePath(path).c_str(), L"wb");
#else
    std::FILE *opened = std::fopen(path.c_str(), "wb");
#endif
    if (!opened) {
        *error = ErrnoText(errno);
        return false;
    }
    // Buffering has to be set before the first write to the stream.
    std::setvbuf(opened, nullptr, _IONBF, 0);
    file = opened;
    ownsFile = true;
    return true;
}

CRawSink::~CRawSink()
{
    if (file && ownsFile)
        std::fclose(file);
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
    // The count is kept in a local because no member may be read after the delete.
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
HRESULT STDMETHODCALLTYPE CRawSink::Open(LONG, BSTR) { return file ? S_OK : E_UNEXPECTED; }

HRESULT STDMETHODCALLTYPE CRawSink::Write(LONG count, const BYTE *data, LONG *done)
{
    if (done)
        *done = 0;
    if (!file)
        return E_UNEXPECTED;
    if (count <= 0)
        return S_OK;
    if (!data)
        return E_POINTER;
    // Cleared so that an old error is not taken for this write's; if fwrite sets none, Fail
    // records EIO.
    errno = 0;
    const std::size_t stored = std::fwrite(data, 1, static_cast<std::size_t>(count), file);
    // A short write still counts: if 300 of 1000 bytes are stored, 300 is added here and given in
    // *done, and the call then fails.
    bytesStored += static_cast<LONGLONG>(stored);
    if (done)
        *done = static_cast<LONG>(stored);
    if (stored != static_cast<std::size_t>(count))
        return Fail(errno);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRawSink::Close()
{
    if (!file)
        return S_OK;
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    // Saved at once, as fclose may overwrite errno.
    const int flushErrno = errno;
    const bool closed = !ownsFile || std::fclose(file) == 0;
    const int closeErrno = errno;
    // fclose ends the stream even when it fails, so the pointer is dropped before any error is
    // returned. A second Close then returns S_OK, and the destructor does not close the file
    // again.
    file = nullptr;
    if (!flushed)
        return Fail(flushErrno);
    if (!closed)
        return Fail(closeErrno);
    return S_OK;
}

HRESULT CRawSink::Fail(int error)
{
    // A later error does not replace the first: ENOSPC followed by EIO still reports a full disk.
    if (failureErrno == 0)
        failureErrno = error != 0 ? error : EIO;
    return Failure();
}

HRESULT CRawSink::Failure() const
{
    if (failureErrno == 0)
        return S_OK;
    return failureErrno == ENOSPC ? HRESULT_FROM_WIN32(ERROR_DISK_FULL) : E_FAIL;
}

std::string CRawSink::FailureText() const
{
    if (failureErrno == 0)
        return {};
    // A pipe whose reader has gone, or a standard output the tool was started without.
    if (!ownsFile && (failureErrno == EPIPE || failureErrno == EBADF))
        return "standard output was closed (" + ErrnoText(failureErrno) + ")";
    return ErrnoText(failureErrno);
}
