// The host's control interfaces of the writer: IFileSinkFilter2 (with IFileSinkFilter),
// IWavWriterControl, IWavWriterConfig3 (with IWavWriterConfig2 and IWavWriterConfig),
// IWavWriterInfo and IWavWriterStatus. Each method checks its pointers and shapes the result;
// the work and the locking are the writer core's.
#include "writer/WavWriter.h"

#include <cstring>
#include <cwchar>

#include "owners/WideCopy.h"

STDMETHODIMP CWavWriter::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE *)
{
    if (!name)
        return E_POINTER;
    // The state changes under the filter lock: it stays as seen until the name is stored.
    CAutoLock lock(&core.filterLock);
    if (filter->IsActive())
        return VFW_E_NOT_STOPPED; // the open output is the connection's; nothing is touched
    return core.SetFileName(name);
}

STDMETHODIMP CWavWriter::GetCurFile(LPOLESTR *name, AM_MEDIA_TYPE *type)
{
    if (!name)
        return E_POINTER;
    CAutoLock lock(&core.filterLock);
    *name = nullptr;
    if (LPCWSTR current = core.FileName())
        *name = CoTaskMemWideCopy(current);
    if (type)
        *type = AM_MEDIA_TYPE{}; // all GUID_NULL, FALSE, 0 and null: nothing for the caller to free
    return S_OK;
}

STDMETHODIMP CWavWriter::SetMode(DWORD flags) { return core.SetFileMode(flags); }

STDMETHODIMP CWavWriter::GetMode(DWORD *flags)
{
    if (!flags)
        return E_POINTER;
    *flags = core.FileMode();
    return S_OK;
}

STDMETHODIMP CWavWriter::Finish()
{
    const HRESULT hr = core.Finish();
    return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP CWavWriter::GetPosition(LONGLONG *position)
{
    if (!position)
        return E_INVALIDARG;
    *position = core.StreamPosition();
    return S_OK;
}

STDMETHODIMP CWavWriter::SetSink(DWORD, IUnknown *sink) { return core.SetSink(sink); }

STDMETHODIMP CWavWriter::SetStartTime(REFERENCE_TIME start)
{
    core.SetStartTime(start);
    return S_OK;
}

STDMETHODIMP CWavWriter::GetStartTime(REFERENCE_TIME *start)
{
    if (!start)
        return E_INVALIDARG;
    *start = core.StartTime();
    return S_OK;
}

STDMETHODIMP CWavWriter::SetStopTime(REFERENCE_TIME stop)
{
    core.SetStopTime(stop);
    return S_OK;
}

STDMETHODIMP CWavWriter::GetStopTime(REFERENCE_TIME *stop)
{
    if (!stop)
        return E_INVALIDARG;
    *stop = core.StopTime();
    return S_OK;
}

STDMETHODIMP CWavWriter::SetLargeFileMode(LONG mode) { return core.SetLargeFileMode(mode); }

STDMETHODIMP CWavWriter::GetLargeFileMode(LONG *mode)
{
    if (!mode)
        return E_INVALIDARG;
    *mode = core.LargeFileMode();
    return S_OK;
}

STDMETHODIMP CWavWriter::SetHeaderLayout(LONG layout) { return core.SetHeaderLayout(layout); }

STDMETHODIMP CWavWriter::GetHeaderLayout(LONG *layout)
{
    if (!layout)
        return E_INVALIDARG;
    *layout = core.HeaderLayout();
    return S_OK;
}

STDMETHODIMP CWavWriter::SetFlushMode(LONG mode) { return core.SetFlushMode(mode); }

STDMETHODIMP CWavWriter::GetFlushMode(LONG *mode)
{
    if (!mode)
        return E_INVALIDARG;
    *mode = core.FlushMode();
    return S_OK;
}

// IWavWriterInfo: a null BSTR is the empty string, as in any BSTR; the checks are the core's.
STDMETHODIMP CWavWriter::SetInfoText(BSTR id, BSTR text)
{
    return core.SetInfoText(id, SysStringLen(id), text, SysStringLen(text));
}

STDMETHODIMP CWavWriter::GetInfoText(BSTR id, BSTR *text)
{
    if (!text)
        return E_INVALIDARG;
    return core.GetInfoText(id, SysStringLen(id), text);
}

STDMETHODIMP CWavWriter::SetBroadcastInfo(BSTR description, BSTR originator, LONGLONG timeReference)
{
    return core.SetBroadcastInfo(description, SysStringLen(description), originator, SysStringLen(originator),
                                 timeReference);
}

STDMETHODIMP CWavWriter::ClearBroadcastInfo()
{
    core.ClearBroadcastInfo();
    return S_OK;
}

STDMETHODIMP CWavWriter::SetCodingHistory(BSTR history) { return core.SetCodingHistory(history, SysStringLen(history)); }

STDMETHODIMP CWavWriter::GetLastFileError(HRESULT *cause)
{
    if (!cause)
        return E_POINTER;
    *cause = core.LastFileError();
    return S_OK;
}
