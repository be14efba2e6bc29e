// The host's sink as the output target: installing it, Open at the connection, the stretches
// through its Write, and Close at the finish, each call through the sink's reference valid on
// the calling thread.
#include "core/WavWriterCore.h"

#include <utility>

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
    ComPtr<IWavWriterSink> found;
    const HRESULT hr = object->QueryInterface(IID_IWavWriterSink, found.PutVoid());
    if (FAILED(hr))
        return hr; // the installed sink stays
    CSinkReference installed;
    if (HRESULT held = installed.Hold(found.Get()); FAILED(held))
        return held; // likewise
    sink.Reset();
    if (file) {
        // The file gets its header for its own bytes; the sink's are counted apart.
        EndOpenFile();
        bytesWritten = 0;
    }
    sink = std::move(installed);
    return hr;
}

HRESULT CWavWriterCore::OpenSink()
{
    if (!fileName)
        return ERROR_INVALID_NAME; // as a positive number: the connection goes on without Open
    ComPtr<IWavWriterSink> here;
    if (HRESULT hr = sink.OnThisThread(&here); FAILED(hr))
        return hr;
    const CBstr name(SysAllocString(fileName.get()));
    const HRESULT hr = here->Open(kOpenForWriting, name.Get());
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CWavWriterCore::WriteToSink(const BYTE *bytes, LONG count)
{
    ComPtr<IWavWriterSink> here;
    if (HRESULT hr = sink.OnThisThread(&here); FAILED(hr))
        return hr;
    LONG done = 0; // what the sink leaves here is its own business
    return here->Write(count, bytes, &done);
}

HRESULT CWavWriterCore::FinishSink()
{
    ComPtr<IWavWriterSink> here;
    HRESULT hr = sink.OnThisThread(&here);
    if (SUCCEEDED(hr))
        hr = here->Close();
    if (FAILED(hr))
        return hr; // the sink stays: the next Finish calls Close again
    sink.Reset();
    return S_OK;
}
