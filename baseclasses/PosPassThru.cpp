#include "baseclasses/PosPassThru.h"

#include "owners/ComPtr.h"

namespace {

// Calls call(peer) on the interface iid of the pin connected to pin, found now and released
// after the call; E_NOTIMPL when there is none.
template <class Interface, class Call>
HRESULT ForwardToPeer(IPin *pin, REFIID iid, Call call)
{
    // A null pin can get this far, because the constructor reports it through phr but still builds
    // the object.
    if (!pin)
        return E_NOTIMPL;
    // Declared outside the block so that it outlives peer: the pin reference is dropped at the
    // closing brace, and only the interface reference is held during the call.
    ComPtr<Interface> target;
    {
        ComPtr<IPin> peer;
        // The pin's own error is replaced, so a caller sees the same E_NOTIMPL for an unconnected
        // pin as for a peer without the interface.
        if (FAILED(pin->ConnectedTo(peer.Put())) || !peer.Get())
            return E_NOTIMPL;
        if (FAILED(peer.Get()->QueryInterface(iid, target.PutVoid())) || !target.Get())
            return E_NOTIMPL;
    }
    // Success codes other than S_OK also pass through, such as the S_FALSE with which a peer can
    // answer CheckCapabilities or IsFormatSupported.
    return call(target.Get());
}

// Ties the interface type to its IID in one place, so that a forwarding method cannot pair one
// with the other's identifier.
template <class Call>
HRESULT ToSeeking(IPin *pin, Call call)
{
    return ForwardToPeer<IMediaSeeking>(pin, IID_IMediaSeeking, call);
}

template <class Call>
HRESULT ToPosition(IPin *pin, Call call)
{
    return ForwardToPeer<IMediaPosition>(pin, IID_IMediaPosition, call);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CMediaPosition

CMediaPosition::CMediaPosition(LPCTSTR name, LPUNKNOWN owner) : CUnknown(name, owner) {}

STDMETHODIMP CMediaPosition::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    // The cast selects the IMediaPosition base, whose vtable the caller will use. The class has a
    // second base, so a plain this would not name the interface wanted.
    if (riid == IID_IMediaPosition)
        return GetInterface(static_cast<IMediaPosition *>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CMediaPosition::GetTypeInfoCount(UINT *pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP CMediaPosition::GetTypeInfo(UINT, LCID, ITypeInfo **ppTInfo)
{
    if (!ppTInfo)
        return E_POINTER;
    *ppTInfo = nullptr;
    // With a type information count of 0 there is no valid index, not even 0.
    return DISP_E_BADINDEX;
}

STDMETHODIMP CMediaPosition::GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *)
{
    return E_NOTIMPL;
}

STDMETHODIMP CMediaPosition::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *,
                                    EXCEPINFO *, UINT *)
{
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------
// CPosPassThru

CPosPassThru::CPosPassThru(LPCTSTR name, LPUNKNOWN owner, HRESULT *phr, IPin *pin)
    : CMediaPosition(name, owner), m_pPin(pin)
{
    // Written only on failure, so a success or an earlier error already in *phr is left alone when
    // the pin is present.
    if (!pin && phr)
        *phr = E_POINTER;
}

// IUnknown is inherited through both the seeking and the position base; this one override serves
// both, so a query made through either interface has the owner's identity and not that of this
// helper.
STDMETHODIMP CPosPassThru::QueryInterface(REFIID riid, void **ppv)
{
    return GetOwner()->QueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CPosPassThru::AddRef() { return GetOwner()->AddRef(); }

STDMETHODIMP_(ULONG) CPosPassThru::Release() { return GetOwner()->Release(); }

STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking *>(this), ppv);
    // The chain runs from the most derived class down: seeking is tried here, position in
    // CMediaPosition, and the rest in CUnknown.
    return CMediaPosition::NonDelegatingQueryInterface(riid, ppv);
}

// IMediaSeeking

STDMETHODIMP CPosPassThru::GetCapabilities(DWORD *pCapabilities)
{
    // Capturing by reference works here and in the methods below because ForwardToPeer runs the
    // lambda before it returns and does not store it.
    return ToSeeking(m_pPin,
                     [&](IMediaSeeking *peer) { return peer->GetCapabilities(pCapabilities); });
}

STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD *pCapabilities)
{
    // The DWORD is both input and output: the peer reads the capabilities asked about and writes
    // back those it has, directly in the caller's variable.
    return ToSeeking(m_pPin,
                     [&](IMediaSeeking *peer) { return peer->CheckCapabilities(pCapabilities); });
}

STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID *pFormat)
{
    return ToSeeking(m_pPin, [&](IMediaSeeking *peer) { return peer->IsFormatSupported(pFormat); });
}

STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID *pFormat)
{
    return ToSeeking(m_pPin,
                     [&](IMediaSeeking *peer) { return peer->QueryPreferredFormat(pFormat); });
}

STDMETHODIMP CPosPassThru::GetTimeFormat(GUID *pFormat)
{
    return ToSeeking(m_pPin, [&](IMediaSeeking *peer) { return peer->GetTimeFormat(pFormat); });
}

STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID *pFormat)
{
    return ToSeeking(m_pPin, [&](IMediaSeeking *peer) { return peer->IsUsingTimeFormat(pFormat); });
}

STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID *pFormat)
{
    return ToSeeking(m_pPin, [&](IMediaSeeking *peer) { return peer->SetTimeFormat(pFormat); });
}

STDMETHODIMP CPosPassThru::GetDuration(LONGLONG *pDuration)
{
    return ToSeeking(m_pPin, [&](IMediaSeeking *peer) { return peer->GetDuration(pDuration); });
}

STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG *pStop)
{
    return ToSeeking(m_pPin, [&](IMediaSeeking *peer) { return peer->GetStopPosition(pStop); });
}

STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG *pCurrent)
{
    return ToSeeking(m_pPin,
                     [&](IMediaSeeking *peer) { return peer->GetCurrentPosition(pCurrent); });
}

STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG *pTarget, const GUID *pTargetFormat,
                                             LONGLONG source, const GUID *pSourceFormat)
{
    return ToSeeking(m_pPin, [&](IMediaSeeking *peer) {
        return peer->ConvertTimeFormat(pTarget, pTargetFormat, source, pSourceFormat);
    });
}

STDMETHODIMP CPosPassThru::SetPositions(LONGLONG *pCurrent, DWORD currentFlags, LONGLONG *pStop,
                                        DWORD stopFlags)
{
    // The peer gets the caller's own pointers, so positions it writes back, as
    // AM_SEEKING_ReturnTime requests, reach the caller without a copy here.
    return ToSeeking(m_pPin, [&](IMediaSeeking *peer) {
        return peer->SetPositions(pCurrent, currentFlags, pStop, stopFlags);
    });
}

STDMETHODIMP CPosPassThru::GetPositions(LONGLONG *pCurrent, LONGLONG *pStop)
{
    return ToSeeking(m_pPin,
                     [&](IMediaSeeking *peer) { return peer->GetPositions(pCurrent, pStop); });
}

STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG *pEarliest, LONGLONG *pLatest)
{
    return ToSeeking(m_pPin,
                     [&](IMediaSeeking *peer) { return peer->GetAvailable(pEarliest, pLatest); });
}

STDMETHODIMP CPosPassThru::SetRate(double rate)
{
    // The rate also exists on IMediaPosition. This call reaches only the peer's IMediaSeeking,
    // while put_Rate goes to its IMediaPosition; with a peer that has just the first, SetRate is
    // forwarded and put_Rate gives E_NOTIMPL.
    return ToSeeking(m_pPin, [&](IMediaSeeking *peer) { return peer->SetRate(rate); });
}

STDMETHODIMP CPosPassThru::GetRate(double *pRate)
{
    return ToSeeking(m_pPin, [&](IMediaSeeking *peer) { return peer->GetRate(pRate); });
}

STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG *pPreroll)
{
    return ToSeeking(m_pPin, [&](IMediaSeeking *peer) { return peer->GetPreroll(pPreroll); });
}

// IMediaPosition

STDMETHODIMP CPosPassThru::get_Duration(REFTIME *pLength)
{
    // REFTIME is a double in seconds, whereas the IMediaSeeking methods count in the peer's
    // current time format. Neither is translated into the other, so a 2.5 from the peer arrives as
    // 2.5.
    return ToPosition(m_pPin, [&](IMediaPosition *peer) { return peer->get_Duration(pLength); });
}

STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME time)
{
    return ToPosition(m_pPin,
                      [&](IMediaPosition *peer) { return peer->put_CurrentPosition(time); });
}

STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME *pTime)
{
    return ToPosition(m_pPin,
                      [&](IMediaPosition *peer) { return peer->get_CurrentPosition(pTime); });
}

STDMETHODIMP CPosPassThru::get_StopTime(REFTIME *pTime)
{
    return ToPosition(m_pPin, [&](IMediaPosition *peer) { return peer->get_StopTime(pTime); });
}

STDMETHODIMP CPosPassThru::put_StopTime(REFTIME time)
{
    return ToPosition(m_pPin, [&](IMediaPosition *peer) { return peer->put_StopTime(time); });
}

STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME *pTime)
{
    return ToPosition(m_pPin, [&](IMediaPosition *peer) { return peer->get_PrerollTime(pTime); });
}

STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME time)
{
    return ToPosition(m_pPin, [&](IMediaPosition *peer) { return peer->put_PrerollTime(time); });
}

STDMETHODIMP CPosPassThru::put_Rate(double rate)
{
    return ToPosition(m_pPin, [&](IMediaPosition *peer) { return peer->put_Rate(rate); });
}

STDMETHODIMP CPosPassThru::get_Rate(double *pRate)
{
    return ToPosition(m_pPin, [&](IMediaPosition *peer) { return peer->get_Rate(pRate); });
}

STDMETHODIMP CPosPassThru::CanSeekForward(LONG *pCanSeekForward)
{
    return ToPosition(m_pPin,
                      [&](IMediaPosition *peer) { return peer->CanSeekForward(pCanSeekForward); });
}

STDMETHODIMP CPosPassThru::CanSeekBackward(LONG *pCanSeekBackward)
{
    // When no peer is found the output variable is not written, so a caller must look at the
    // result before reading the answer.
    return ToPosition(
        m_pPin, [&](IMediaPosition *peer) { return peer->CanSeekBackward(pCanSeekBackward); });
}
