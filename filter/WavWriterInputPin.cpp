#include "WavWriterInputPin.h"

#include "StorableFormat.h"
#include "WavWriterFilter.h"

CWavWriterInputPin::CWavWriterInputPin(CWavWriterFilter *filter, CWavWriterCore *writer, HRESULT *phr)
    : CRenderedInputPin(nullptr, filter, &writer->filterLock, phr, L"Input"), writer(writer)
{
}

HRESULT CWavWriterInputPin::CheckMediaType(const CMediaType *type)
{
    AudioFormat format;
    return ReadStorableFormat(type, &format);
}

HRESULT CWavWriterInputPin::SetMediaType(const CMediaType *type)
{
    AudioFormat format;
    HRESULT hr = ReadStorableFormat(type, &format);
    if (FAILED(hr))
        return hr;
    hr = CRenderedInputPin::SetMediaType(type);
    if (FAILED(hr))
        return hr;
    writer->SetFormat(format);
    return S_OK;
}

HRESULT CWavWriterInputPin::CompleteConnect(IPin *)
{
    HRESULT hr = writer->ComputeRange();
    if (FAILED(hr))
        return hr;
    hr = writer->OpenOutput();
    return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP CWavWriterInputPin::EndOfStream()
{
    CAutoLock lock(&writer->receiveLock);
    return CRenderedInputPin::EndOfStream();
}

STDMETHODIMP CWavWriterInputPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

STDMETHODIMP CWavWriterInputPin::Receive(IMediaSample *sample)
{
    if (!sample)
        return E_POINTER;
    CAutoLock lock(&writer->receiveLock);
    BYTE *data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    return writer->Write(data, sample->GetActualDataLength());
}

STDMETHODIMP CWavWriterInputPin::ReceiveCanBlock() { return S_FALSE; }
