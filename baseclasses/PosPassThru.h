// Seeking passed upstream: CPosPassThru answers IMediaPosition and IMediaSeeking for a filter
// that has no say in positions and rates, and hands every call, unchanged, to the same
// interface of the output pin connected to the filter's input pin. The peer is looked up
// afresh at each call (ConnectedTo, then QueryInterface), and its reference released after
// the call; without a connection, or when the peer lacks the interface, E_NOTIMPL.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "baseclasses/ComBase.h"

// IMediaPosition with the IDispatch methods it inherits; there is no type library, so no
// method is reachable by late binding.
class CMediaPosition : public IMediaPosition, public CUnknown {
public:
    CMediaPosition(LPCTSTR name, LPUNKNOWN owner);

    // IMediaPosition, then CUnknown's answer.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IDispatch
    // No type information: 0.
    STDMETHODIMP GetTypeInfoCount(UINT *pctinfo) override;
    // DISP_E_BADINDEX for every index.
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo **ppTInfo) override;
    // E_NOTIMPL: no names are known.
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR *names, UINT count, LCID lcid,
                               DISPID *dispIds) override;
    STDMETHODIMP Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS *params,
                        VARIANT *result, EXCEPINFO *exception, UINT *argError) override;
};

class CPosPassThru : public IMediaSeeking, public CMediaPosition {
public:
    // pin: the filter's input pin, held without a reference (it belongs to the owner); a null
    // pin sets *phr to E_POINTER. The pass-through holds no reference on its owner.
    CPosPassThru(LPCTSTR name, LPUNKNOWN owner, HRESULT *phr, IPin *pin);

    // IUnknown, for both interfaces: the owner's.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IMediaSeeking, IMediaPosition, then CUnknown's answer.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IMediaSeeking, forwarded.
    STDMETHODIMP GetCapabilities(DWORD *pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD *pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID *pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID *pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID *pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID *pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID *pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG *pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG *pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG *pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG *pTarget, const GUID *pTargetFormat, LONGLONG source,
                                   const GUID *pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG *pCurrent, DWORD currentFlags, LONGLONG *pStop,
                              DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG *pCurrent, LONGLONG *pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG *pEarliest, LONGLONG *pLatest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double *pRate) override;
    STDMETHODIMP GetPreroll(LONGLONG *pPreroll) override;

    // IMediaPosition, forwarded.
    STDMETHODIMP get_Duration(REFTIME *pLength) override;
    STDMETHODIMP put_CurrentPosition(REFTIME time) override;
    STDMETHODIMP get_CurrentPosition(REFTIME *pTime) override;
    STDMETHODIMP get_StopTime(REFTIME *pTime) override;
    STDMETHODIMP put_StopTime(REFTIME time) override;
    STDMETHODIMP get_PrerollTime(REFTIME *pTime) override;
    STDMETHODIMP put_PrerollTime(REFTIME time) override;
    STDMETHODIMP put_Rate(double rate) override;
    STDMETHODIMP get_Rate(double *pRate) override;
    STDMETHODIMP CanSeekForward(LONG *pCanSeekForward) override;
    STDMETHODIMP CanSeekBackward(LONG *pCanSeekBackward) override;

private:
    IPin *const m_pPin;
};
