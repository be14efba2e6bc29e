// CBaseFilter: the platform's base of a filter. It keeps the filter state, the start time,
// the reference clock and the graph with its event sink, answers IBaseFilter, IMediaFilter and
// IPersist, and drives its pins through the state changes. A derived filter reports its pins
// through GetPinCount and GetPin.
#pragma once

#include <atomic>
#include <memory>

#include <windows.h>
#include <dshow.h>

#include "baseclasses/ComBase.h"
#include "baseclasses/CritSec.h"
#include "owners/ComPtr.h"
#include "owners/WideCopy.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter {
public:
    // owner: the controlling IUnknown that answers QueryInterface and carries the references
    // (null: the filter's own). lock: the filter's state lock, held by the state changes.
    CBaseFilter(LPCTSTR name, LPUNKNOWN owner, CCritSec *lock, REFCLSID clsid);
    ~CBaseFilter() override;

    // IUnknown: the owner's.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IBaseFilter, IMediaFilter and IPersist, then CUnknown's answer.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID *clsid) override;

    // IMediaFilter
    // Every connected pin Inactive (when not stopped), the first failure returned; the
    // state becomes stopped whatever the pins answer.
    STDMETHODIMP Stop() override;
    // From stopped, every connected pin Active; the first failure is returned at once and
    // the state stays stopped.
    STDMETHODIMP Pause() override;
    // Records the start, pauses first (through this object's own Pause) when stopped, and
    // unless already running calls Run(start) on every connected pin; failures at once.
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    // The state at once, whatever the time-out; takes no lock.
    STDMETHODIMP GetState(DWORD milliSecsTimeout, FILTER_STATE *state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock *clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock **clock) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins **ppEnum) override;
    // The pin whose name equals id exactly (case-sensitive); VFW_E_NOT_FOUND otherwise.
    STDMETHODIMP FindPin(LPCWSTR id, IPin **ppPin) override;
    // The name and the graph (with a reference), read under the filter's lock.
    STDMETHODIMP QueryFilterInfo(FILTER_INFO *info) override;
    // Records the graph and its IMediaEventSink without references (the graph holds the
    // filter) and a copy of the name.
    STDMETHODIMP JoinFilterGraph(IFilterGraph *graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR *vendorInfo) override;

    // The pins, by index from 0; GetPin gives no reference, null past the end.
    virtual int GetPinCount() = 0;
    virtual CBasePin *GetPin(int n) = 0;

    // Raises an event through the graph's event sink: E_NOTIMPL without one. EC_COMPLETE
    // carries this filter's IBaseFilter as its second parameter. Holds the event lock, not the
    // filter's, so JoinFilterGraph never takes the sink away while an event is on its way and
    // the graph may call the filter while it takes the event.
    HRESULT NotifyEvent(LONG eventCode, LONG_PTR param1, LONG_PTR param2);

    BOOL IsStopped() const { return m_State == State_Stopped; }
    BOOL IsActive() const { return m_State != State_Stopped; }
    IFilterGraph *GetFilterGraph() const { return m_pGraph; }
    CCritSec *pStateLock() const { return m_pLock; }

protected:
    CCritSec *const m_pLock;
    // Written under m_pLock; read without it by GetState and the streaming threads.
    std::atomic<FILTER_STATE> m_State{State_Stopped};
    REFERENCE_TIME m_tStart = 0;
    ComPtr<IReferenceClock> m_pClock;
    IFilterGraph *m_pGraph = nullptr;    // without a reference
    CCritSec m_EventLock;                // guards m_pSink while an event is on its way
    IMediaEventSink *m_pSink = nullptr;  // without a reference
    std::unique_ptr<WCHAR[]> m_pName;    // given at JoinFilterGraph
    const CLSID m_clsid;
};
