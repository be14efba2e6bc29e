// The host sink of --raw: receives the range's sample bytes from the writer and stores them,
// unchanged and without a header, in a file or on standard output. The file is opened with
// the platform's file calls, shared for reading only, as the writer opens a WAV file: another
// program's open of it for writing fails while the run writes.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include <windows.h>

#include "owners/FileHandle.h"
#include "WavWriterInterfaces.h"

class CRawSink final : public IWavWriterSink {
public:
    // A sink with one reference and no output yet: until OpenTarget it stores nothing (the
    // Windows run connects the writer with it to learn the stream's format before the output
    // is touched). Null without memory.
    static CRawSink *Create();
    // Opens the output: the file of that name, created or truncated, or standard output for
    // "-". The failure (a Win32 error as HRESULT, E_FAIL for standard output) with *error set
    // to the system's text.
    HRESULT OpenTarget(const std::string &path, std::string *error);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IWavWriterSink: the writer calls Open, Write and Close; the others are not needed here.
    HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX *format) override;
    HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX *format) override;
    HRESULT STDMETHODCALLTYPE Open(LONG mode, BSTR name) override;
    HRESULT STDMETHODCALLTYPE Seek(LONGLONG offset, DWORD origin, LONGLONG *position) override;
    HRESULT STDMETHODCALLTYPE Tell(LONGLONG *position) override;
    HRESULT STDMETHODCALLTYPE Read(LONG count, BYTE *data, LONG *done) override;
    HRESULT STDMETHODCALLTYPE Flush() override;
    HRESULT STDMETHODCALLTYPE Write(LONG count, const BYTE *data, LONG *done) override;
    HRESULT STDMETHODCALLTYPE Close() override;

    // Bytes stored so far (a failed write counts what the system took of it).
    LONGLONG BytesStored() const { return bytesStored.load(); }
    // Whether a write or the close failed, the failure as the sink returned it, and the
    // system's text of it (empty while none).
    bool Failed() const { return FAILED(failure); }
    HRESULT Failure() const { return failure; }
    std::string FailureText() const { return failureText; }

private:
    CRawSink() = default;
    ~CRawSink() = default;
    // Records the first failure: of a file call, or of standard output with its errno.
    HRESULT FailFile(DWORD error);
    HRESULT FailStream(int error);

    std::atomic<ULONG> references{1};
    CFileHandle file; // a named output
    std::FILE *stream = nullptr;        // standard output
    std::atomic<LONGLONG> bytesStored{0};
    HRESULT failure = S_OK;
    std::string failureText;
};
