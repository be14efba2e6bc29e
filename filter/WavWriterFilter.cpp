#include "filter/WavWriterFilter.h"

#include "filter/WavWriterInputPin.h"

CWavWriterFilter::CWavWriterFilter(LPUNKNOWN owner, CWavWriterCore *writer)
    : CBaseFilter(nullptr, owner, &writer->filterLock, CLSID_ZelvoWavWriter), writer(writer)
{
    writer->SetRangeEndHandler(this);
}

CWavWriterFilter::~CWavWriterFilter() { writer->SetRangeEndHandler(nullptr); }

void CWavWriterFilter::AttachPin(CWavWriterInputPin *inputPin) { pin = inputPin; }

STDMETHODIMP CWavWriterFilter::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (riid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags *>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CWavWriterFilter::GetMiscFlags() { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

int CWavWriterFilter::GetPinCount() { return 1; }

CBasePin *CWavWriterFilter::GetPin(int index) { return index == 0 ? pin : nullptr; }

STDMETHODIMP CWavWriterFilter::Stop()
{
    // The filter lock alone: Receive holds it around each Write, so the finish never cuts a
    // buffer in two. The receive lock is not needed for that, and taking it here would break
    // the order every streaming call keeps (receive lock first, then the filter lock): a Stop
    // holding the filter lock and waiting for the receive lock, against a Receive holding the
    // receive lock and waiting for the filter lock, would never end.
    CAutoLock lock(&writer->filterLock);
    writer->FinishRun(); // a failed finish does not keep the filter from stopping
    return CBaseFilter::Stop();
}

STDMETHODIMP CWavWriterFilter::Pause()
{
    CAutoLock lock(&writer->filterLock);
    writer->WriteGathered(); // a state change; a failure of it does not keep the filter from pausing
    const bool starting = IsStopped();
    const HRESULT hr = CBaseFilter::Pause();
    if (starting && SUCCEEDED(hr))
        writer->BeginRun(); // before the run's first sample, which needs the filter lock
    return hr;
}

STDMETHODIMP CWavWriterFilter::Run(REFERENCE_TIME start)
{
    CAutoLock lock(&writer->filterLock);
    writer->WriteGathered(); // a state change; a failure of it does not keep the filter from running
    return CBaseFilter::Run(start);
}

void CWavWriterFilter::OnRangeEnd()
{
    // The pin raises the run's one EC_COMPLETE, with the filter's own IBaseFilter; a filter
    // outside a graph raises nothing.
    if (pin)
        pin->CompleteRange();
}
