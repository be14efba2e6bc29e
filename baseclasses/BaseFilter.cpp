#include "baseclasses/BaseFilter.h"

#include <cwchar>
#include <new>

#include "baseclasses/BasePin.h"
#include "baseclasses/Enumerators.h"

CBaseFilter::CBaseFilter(LPCTSTR name, LPUNKNOWN owner, CCritSec *lock, REFCLSID clsid)
    : CUnknown(name, owner), m_pLock(lock), m_clsid(clsid)
{
}

CBaseFilter::~CBaseFilter() = default;

// Without an outer object GetOwner is CUnknown's inner IUnknown, so the call comes back to
// NonDelegatingQueryInterface below; with one, the outer object decides what is answered.
STDMETHODIMP CBaseFilter::QueryInterface(REFIID riid, void **ppv)
{
    return GetOwner()->QueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBaseFilter::AddRef() { return GetOwner()->AddRef(); }

STDMETHODIMP_(ULONG) CBaseFilter::Release() { return GetOwner()->Release(); }

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    // IBaseFilter derives from IMediaFilter and that from IPersist, so one pointer serves all
    // three. IUnknown is left to CUnknown, which answers with its inner object.
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
        return GetInterface(static_cast<IBaseFilter *>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID *clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Stop()
{
    CAutoLock lock(m_pLock);
    HRESULT result = S_OK;
    if (m_State != State_Stopped) {
        // A failing pin does not end the walk, so later pins are stopped too. If pins 0, 1 and 2
        // answer S_OK, E_FAIL and E_OUTOFMEMORY, all three have been called and E_FAIL is
        // returned.
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin *pin = GetPin(i);
            if (!pin)
                break;
            if (pin->IsConnected()) {
                HRESULT hr = pin->Inactive();
                if (FAILED(hr) && SUCCEEDED(result))
                    result = hr;
            }
        }
    }
    m_State = State_Stopped;
    return result;
}

STDMETHODIMP CBaseFilter::Pause()
{
    CAutoLock lock(m_pLock);
    // Coming from running, only the state changes: the pins are called just on the way up from
    // stopped.
    if (m_State == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin *pin = GetPin(i);
            if (!pin)
                break;
            if (pin->IsConnected()) {
                HRESULT hr = pin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME start)
{
    CAutoLock lock(m_pLock);
    m_tStart = start;
    if (m_State == State_Stopped) {
        // Pause is virtual, so a derived filter's override runs here as well. This class's version
        // takes the same lock again and leaves the state paused, so the walk below then runs the
        // pins.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    // A second Run while running only replaces m_tStart; the pins are not told the new start.
    if (m_State != State_Running) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin *pin = GetPin(i);
            if (!pin)
                break;
            if (pin->IsConnected()) {
                HRESULT hr = pin->Run(start);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

// The state changes write m_State after their pin calls, so a caller asking in the middle of one
// reads the old state instead of waiting for the lock.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE *state)
{
    if (!state)
        return E_POINTER;
    *state = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock *clock)
{
    CAutoLock lock(m_pLock);
    m_pClock.Share(clock);
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock **clock)
{
    if (!clock)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    *clock = m_pClock.Copy();
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins **ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    auto *enumerator = new (std::nothrow) CEnumPins(this, nullptr);
    if (!enumerator)
        return E_OUTOFMEMORY;
    return GetInterface(enumerator, reinterpret_cast<void **>(ppEnum));
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin **ppPin)
{
    if (!ppPin)
        return E_POINTER;
    *ppPin = nullptr;
    if (!id)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin *pin = GetPin(i);
        if (!pin)
            break;
        if (std::wcscmp(pin->Name(), id) == 0)
            return GetInterface(static_cast<IPin *>(pin), reinterpret_cast<void **>(ppPin));
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO *info)
{
    if (!info)
        return E_POINTER;
    CAutoLock lock(m_pLock); // JoinFilterGraph replaces the name and the graph
    info->achName[0] = L'\0';
    if (m_pName) {
        // wcsncpy writes no terminator when the name fills the count: with MAX_FILTER_NAME at 128,
        // a name of 200 characters gives its first 127 and the terminator set below.
        std::wcsncpy(info->achName, m_pName.get(), MAX_FILTER_NAME - 1);
        info->achName[MAX_FILTER_NAME - 1] = L'\0';
    }
    info->pGraph = m_pGraph;
    if (m_pGraph)
        m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph *graph, LPCWSTR name)
{
    CAutoLock lock(m_pLock);
    std::unique_ptr<WCHAR[]> copy = NewWideCopy(name);
    if (name && !copy)
        return E_OUTOFMEMORY;
    // Kept without a reference: the graph holds the filter, not the other way round.
    ComPtr<IMediaEventSink> sink;
    if (graph)
        graph->QueryInterface(IID_IMediaEventSink, sink.PutVoid());
    m_pGraph = graph;
    {
        CAutoLock events(&m_EventLock);
        m_pSink = sink.Get();
    }
    m_pName = std::move(copy);
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR *) { return E_NOTIMPL; }

HRESULT CBaseFilter::NotifyEvent(LONG eventCode, LONG_PTR param1, LONG_PTR param2)
{
    // The sink is held without a reference: the event lock keeps JoinFilterGraph from letting
    // it go while the event is on its way. The filter's lock is not held: the graph takes
    // locks of its own in Notify, and holds them while it calls the filter.
    CAutoLock lock(&m_EventLock);
    IMediaEventSink *sink = m_pSink;
    if (!sink)
        return E_NOTIMPL;
    if (eventCode == EC_COMPLETE)
        param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter *>(this));
    return sink->Notify(eventCode, param1, param2);
}
