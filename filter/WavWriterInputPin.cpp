#include "filter/WavWriterInputPin.h"

#include "filter/WavWriterFilter.h"
#include "owners/MediaTypeOwners.h"

CWavWriterInputPin::CWavWriterInputPin(CWavWriterFilter *filter, CWavWriterCore *writer, HRESULT *phr)
    : CRenderedInputPin(nullptr, filter, &writer->filterLock, phr, L"Input"), writer(writer)
{
}

FormatNeeds CWavWriterInputPin::Needs() const
{
    return {writer->HasSink(), writer->StartTime() != 0 || writer->StopTime() != 0};
}

HRESULT CWavWriterInputPin::CheckMediaType(const CMediaType *type)
{
    CAutoLock lock(m_pLock);
    if (IsConnected())
        return type && *type == m_mt ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    AudioFormat format;
    return ReadStorableFormat(type, Needs(), &format);
}

HRESULT CWavWriterInputPin::SetMediaType(const CMediaType *type)
{
    AudioFormat format;
    HRESULT hr = ReadStorableFormat(type, Needs(), &format);
    if (FAILED(hr))
        return hr;
    // The writer gets the format last, so a type refused here or by the base class leaves its
    // format unchanged.
    hr = CRenderedInputPin::SetMediaType(type);
    if (FAILED(hr))
        return hr;
    writer->SetFormat(format);
    return S_OK;
}

HRESULT CWavWriterInputPin::CompleteConnect(IPin *)
{
    // The offsets need the format that SetMediaType stored, and a bad range must fail before an
    // output is opened.
    HRESULT hr = writer->ComputeRange();
    if (FAILED(hr))
        return hr;
    hr = writer->OpenOutput();
    // OpenOutput may return a positive code, such as ERROR_INVALID_NAME for a sink without a file
    // name; that counts as success and becomes a plain S_OK.
    return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP CWavWriterInputPin::EndOfStream()
{
    HRESULT written = S_OK;
    HRESULT hr = S_OK;
    {
        CAutoLock lock(&writer->receiveLock);
        written = writer->WriteGathered(); // the stream's last gathered bytes
        hr = CRenderedInputPin::EndOfStream();
    }
    if (FAILED(written) && !failureRaised.exchange(true))
        m_pFilter->NotifyEvent(EC_ERRORABORT, written, 0);
    return hr;
}

STDMETHODIMP CWavWriterInputPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

HRESULT CWavWriterInputPin::CheckSampleType(IMediaSample *sample)
{
    CMediaTypeCopy carried;
    const HRESULT hr = sample->GetMediaType(carried.Put());
    if (FAILED(hr))
        return hr;
    if (hr != S_OK || !carried)
        return S_OK;
    return m_mt == *static_cast<const CMediaType *>(carried.Get()) ? S_OK : VFW_E_INVALIDMEDIATYPE;
}

STDMETHODIMP CWavWriterInputPin::Receive(IMediaSample *sample)
{
    const HRESULT hr = Take(sample);
    // The upstream filter stops on the failure; the graph learns from the writer why the
    // stream ended, as from a renderer that cannot render (the event is raised with neither
    // the receive lock nor the filter lock held: the graph takes locks of its own in Notify).
    if (FAILED(hr) && !failureRaised.exchange(true))
        m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
    return hr;
}

HRESULT CWavWriterInputPin::Take(IMediaSample *sample)
{
    if (!sample)
        return E_POINTER;
    CAutoLock lock(&writer->receiveLock);
    BYTE *data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    CAutoLock state(&writer->filterLock);
    hr = CheckSampleType(sample);
    if (hr != S_OK)
        return hr;
    // A sample that fills its buffer comes from a source with more to send, and a short one may
    // wait to be written with those after it; a sample short of its buffer is what the source
    // has for now (a live source's): it and whatever was gathered reach the file at once.
    const LONG length = sample->GetActualDataLength();
    return writer->Write(data, length,
                         length == sample->GetSize() ? CWavWriterCore::Delivery::MayGather : CWavWriterCore::Delivery::Now);
}

HRESULT CWavWriterInputPin::Active()
{
    failureRaised = false;
    return CRenderedInputPin::Active();
}

STDMETHODIMP CWavWriterInputPin::ReceiveCanBlock() { return S_FALSE; }

void CWavWriterInputPin::CompleteRange()
{
    m_bAtEndOfStream = TRUE;
    FILTER_STATE state = State_Stopped;
    // The timeout is 0 because the caller holds the filter lock and must not wait for a state
    // change.
    m_pFilter->GetState(0, &state);
    if (state == State_Running)
        DoCompleteHandling();
}
