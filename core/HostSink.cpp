// The host's sink as the output target: installing it, Open at the connection, the stretches
// through its Write, and Close at the finish.
#include "core/WavWriterCore.h"

#include "owners/Bstr.h"

namespace {

constexpr LONG kOpenForWriting = 1;

} // namespace

HRESULT CWavWriterCore::SetSink(IUnknown *object)
{
    CAutoLock lock(&filterLock);
    if (!object) {
        sink.Reset();
        return S_OK;
    }
    void *found = nullptr;
    const HRESULT hr = object->QueryInterface(IID_IWavWriterSink, &found);
    if (FAILED(hr))
        return hr; // the installed sink stays
    sink.Reset();
    if (file) {
        // The file gets its header for its own bytes; the sink's are counted apart.
        EndOpenFile();
        bytesWritten = 0;
    }
    sink.Attach(static_cast<IWavWriterSink *>(found));
    return hr;
}

HRESULT CWavWriterCore::OpenSink()
{
    if (!fileName)
        return ERROR_INVALID_NAME; // as a positive number: the connection goes on without Open
    const CBstr name(SysAllocString(fileName.get()));
    const HRESULT hr = sink->Open(kOpenForWriting, name.Get());
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CWavWriterCore::WriteToSink(const BYTE *bytes, LONG count)
{
    LONG done = 0; // what the sink leaves here is its own business
    return sink->Write(count, bytes, &done);
}

HRESULT CWavWriterCore::FinishSink()
{
    const HRESULT hr = sink->Close();
    if (FAILED(hr))
        return hr; // the sink stays: the next Finish calls Close again
    sink.Reset();
    return S_OK;
}
