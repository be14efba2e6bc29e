#include "baseclasses/InputPin.h"

#include "baseclasses/MemAllocator.h"
#include "owners/ComPtr.h"

CBaseInputPin::CBaseInputPin(LPCTSTR objectName, CBaseFilter *filter, CCritSec *lock,
                             HRESULT *phr, LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, phr, pinName, PINDIR_INPUT)
{
}

CBaseInputPin::~CBaseInputPin() = default;

// CBasePin and IMemInputPin each bring in IUnknown, so these three overrides give both one
// identity and one reference count.
STDMETHODIMP CBaseInputPin::QueryInterface(REFIID riid, void **ppv)
{
    return CBasePin::QueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBaseInputPin::AddRef() { return CBasePin::AddRef(); }

STDMETHODIMP_(ULONG) CBaseInputPin::Release() { return CBasePin::Release(); }

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (riid == IID_IMemInputPin)
        return GetInterface(static_cast<IMemInputPin *>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator **ppAllocator)
{
    if (!ppAllocator)
        return E_POINTER;
    *ppAllocator = nullptr;
    CAutoLock lock(m_pLock);
    if (!m_pAllocator) {
        HRESULT hr = CreateMemoryAllocator(m_pAllocator.Put());
        if (FAILED(hr))
            return hr;
    }
    *ppAllocator = m_pAllocator.Copy();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator *allocator, BOOL readOnly)
{
    if (!allocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    m_pAllocator.Share(allocator);
    m_bReadOnly = readOnly;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES *) { return E_NOTIMPL; }

STDMETHODIMP CBaseInputPin::Receive(IMediaSample *sample)
{
    if (!sample)
        return E_POINTER;
    return CheckStreaming();
}

// Stops at the first result that is not S_OK without counting that sample: if the third of five
// gives S_FALSE, *processed is 2 and S_FALSE is returned. A count of zero gives S_OK.
STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample **samples, LONG count, LONG *processed)
{
    if (!samples || !processed)
        return E_POINTER;
    *processed = 0;
    HRESULT hr = S_OK;
    while (*processed < count) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK)
            break;
        ++*processed;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock()
{
    int connectedOutputs = 0;
    for (int i = 0; i < m_pFilter->GetPinCount(); ++i) {
        CBasePin *pin = m_pFilter->GetPin(i);
        if (!pin)
            break;
        if (pin->Direction() != PINDIR_OUTPUT || !pin->GetConnected())
            continue;
        ++connectedOutputs;
        ComPtr<IMemInputPin> downstream;
        if (FAILED(pin->GetConnected()->QueryInterface(IID_IMemInputPin, downstream.PutVoid())))
            return S_OK;
        if (downstream->ReceiveCanBlock() != S_FALSE)
            return S_OK;
    }
    return connectedOutputs == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::BeginFlush()
{
    CAutoLock lock(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush()
{
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    m_bRunTimeError = FALSE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Notify(IBaseFilter *sender, Quality)
{
    return sender ? S_OK : E_POINTER;
}

HRESULT CBaseInputPin::BreakConnect()
{
    if (m_pAllocator) {
        // Decommitted here, as the upstream pin may not do it.
        HRESULT hr = m_pAllocator->Decommit();
        // On failure the allocator is kept, so a later call can try to decommit it again.
        if (FAILED(hr))
            return hr;
        m_pAllocator.Reset();
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive()
{
    m_bRunTimeError = FALSE;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    m_bFlushing = FALSE;
    return m_pAllocator->Decommit();
}

// The order decides the answer when conditions overlap: a stopped pin that is flushing reports
// VFW_E_WRONG_STATE, and flushing hides a runtime error.
HRESULT CBaseInputPin::CheckStreaming()
{
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

CRenderedInputPin::CRenderedInputPin(LPCTSTR objectName, CBaseFilter *filter, CCritSec *lock,
                                     HRESULT *phr, LPCWSTR pinName)
    : CBaseInputPin(objectName, filter, lock, phr, pinName)
{
}

STDMETHODIMP CRenderedInputPin::EndOfStream()
{
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    // A repeated end of stream returns here until Active or EndFlush clears the flag.
    if (m_bAtEndOfStream.exchange(TRUE))
        return S_OK;
    // The state is read under the filter's state lock, which Run holds from the pins' Run
    // until the state is running: either that Run sees this end of stream or this sees the
    // running state, so the completion is not lost between them. The event is raised after
    // the state is read, with no lock of the filter's held.
    FILTER_STATE state = State_Stopped;
    {
        CAutoLock lock(m_pFilter->pStateLock());
        m_pFilter->GetState(0, &state);
    }
    if (state == State_Running)
        DoCompleteHandling();
    return S_OK;
}

STDMETHODIMP CRenderedInputPin::EndFlush()
{
    // The base method takes the same lock again, which works because a critical section may be
    // re-entered by the thread that owns it.
    CAutoLock lock(m_pLock);
    m_bAtEndOfStream = FALSE;
    m_bCompleteNotified = FALSE;
    return CBaseInputPin::EndFlush();
}

HRESULT CRenderedInputPin::Active()
{
    m_bAtEndOfStream = FALSE;
    m_bCompleteNotified = FALSE;
    return CBaseInputPin::Active();
}

HRESULT CRenderedInputPin::Run(REFERENCE_TIME start)
{
    // Cleared for each run, so a pin still holding an end of stream reports completion again on a
    // further Run.
    m_bCompleteNotified = FALSE;
    if (m_bAtEndOfStream)
        DoCompleteHandling();
    return CBaseInputPin::Run(start);
}

void CRenderedInputPin::DoCompleteHandling()
{
    // EndOfStream and Run may both get here for the same end of stream; the exchange lets only the
    // first raise the event.
    if (!m_bCompleteNotified.exchange(TRUE))
        m_pFilter->NotifyEvent(EC_COMPLETE, S_OK,
                               reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter *>(m_pFilter)));
}
