#include "baseclasses/BasePin.h"

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <new>

#include "baseclasses/Enumerators.h"
#include "owners/ComPtr.h"
#include "owners/MediaTypeOwners.h"

namespace {

// The platform's convention: a media type handed over an interface is read as a CMediaType,
// which adds no data to the structure.
static_assert(sizeof(CMediaType) == sizeof(AM_MEDIA_TYPE), "CMediaType adds no data");

const CMediaType *AsMediaType(const AM_MEDIA_TYPE *pmt) { return static_cast<const CMediaType *>(pmt); }

// Failures that say no more than "not this type" give way to a more telling one.
bool IsPlainRefusal(HRESULT hr)
{
    return hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED;
}

} // namespace

// The filter is kept as a plain pointer: a counted one would be a reference of the filter to
// itself, since the pin's references count there, and would keep it from ever reaching zero. phr
// is written on failure only, so the caller has to set it to a success code beforehand.
CBasePin::CBasePin(LPCTSTR objectName, CBaseFilter *filter, CCritSec *lock, HRESULT *phr,
                   LPCWSTR pinName, PIN_DIRECTION dir)
    : CUnknown(objectName, nullptr),
      m_pName(NewWideCopy(pinName)),
      m_dir(dir),
      m_pLock(lock),
      m_pFilter(filter)
{
    if (pinName && !m_pName && phr)
        *phr = E_OUTOFMEMORY;
}

CBasePin::~CBasePin() = default;

// Asks the pin itself and no owner. IUnknown is answered with CUnknown's inner object, whose
// AddRef and Release come back through the non-delegating pair below and so reach the filter too.
STDMETHODIMP CBasePin::QueryInterface(REFIID riid, void **ppv)
{
    return NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBasePin::AddRef() { return m_pFilter->AddRef(); }

STDMETHODIMP_(ULONG) CBasePin::Release() { return m_pFilter->Release(); }

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (riid == IID_IPin)
        return GetInterface(static_cast<IPin *>(this), ppv);
    if (riid == IID_IQualityControl)
        return GetInterface(static_cast<IQualityControl *>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// With this pair overridden, CUnknown's own count stays unused and its delete at zero is not
// reached, so releasing a pin does not destroy it; whoever created it has to.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

STDMETHODIMP CBasePin::Connect(IPin *receivePin, const AM_MEDIA_TYPE *pmt)
{
    if (!receivePin)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    return AgreeMediaType(receivePin, pmt ? AsMediaType(pmt) : nullptr);
}

HRESULT CBasePin::AgreeMediaType(IPin *receivePin, const CMediaType *pmt)
{
    if (pmt && !pmt->IsPartiallySpecified())
        return AttemptConnection(receivePin, pmt);

    // The receiver's types first, then our own.
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (IPin *source : {receivePin, static_cast<IPin *>(this)}) {
        ComPtr<IEnumMediaTypes> types;
        if (FAILED(source->EnumMediaTypes(types.Put())))
            continue;
        HRESULT hr = TryMediaTypes(receivePin, pmt, types.Get());
        if (SUCCEEDED(hr))
            return S_OK;
        if (!IsPlainRefusal(hr))
            failure = hr;
    }
    return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin *receivePin, const CMediaType *pmt, IEnumMediaTypes *types)
{
    HRESULT failure = S_OK;
    types->Reset();
    for (;;) {
        CMediaTypeCopy candidate;
        ULONG fetched = 0;
        if (types->Next(1, candidate.Put(), &fetched) != S_OK || fetched != 1)
            return SUCCEEDED(failure) ? VFW_E_NO_ACCEPTABLE_TYPES : failure;
        HRESULT hr = VFW_E_NO_ACCEPTABLE_TYPES;
        if (!pmt || AsMediaType(candidate.Get())->MatchesPartial(pmt)) {
            hr = AttemptConnection(receivePin, AsMediaType(candidate.Get()));
            if (FAILED(hr) && SUCCEEDED(failure) && !IsPlainRefusal(hr))
                failure = hr;
        }
        if (SUCCEEDED(hr))
            return hr;
    }
}

HRESULT CBasePin::AttemptConnection(IPin *receivePin, const CMediaType *pmt)
{
    // This end records the peer and the type before the peer is called, so both are in place if
    // the peer asks this pin about them during its ReceiveConnection. AcceptPeer cleans up after
    // its own failures, hence the plain return.
    HRESULT hr = AcceptPeer(receivePin, pmt);
    if (FAILED(hr))
        return hr;
    hr = receivePin->ReceiveConnection(static_cast<IPin *>(this), pmt);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(receivePin);
        if (SUCCEEDED(hr))
            return hr;
        // The peer has already accepted the connection, so it has to be told to drop it; the
        // caller still gets the failure of CompleteConnect.
        receivePin->Disconnect();
    }
    ForgetPeer();
    BreakConnect();
    return hr;
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin *connector, const AM_MEDIA_TYPE *pmt)
{
    if (!connector || !pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    HRESULT hr = AcceptPeer(connector, AsMediaType(pmt));
    if (FAILED(hr))
        return hr;
    hr = CompleteConnect(connector);
    if (SUCCEEDED(hr))
        return S_OK;
    ForgetPeer();
    BreakConnect();
    return hr;
}

HRESULT CBasePin::AcceptPeer(IPin *peer, const CMediaType *pmt)
{
    HRESULT hr = CheckConnect(peer);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    // Only S_OK accepts. S_FALSE, though a success code, becomes VFW_E_TYPE_NOT_ACCEPTED, as do
    // E_FAIL and E_INVALIDARG, while E_OUTOFMEMORY, for example, is returned unchanged.
    if (hr != S_OK) {
        BreakConnect();
        return SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    // Set before SetMediaType, so an override can reach the peer through GetConnected;
    // CheckConnect and CheckMediaType ran while the pin still counted as unconnected.
    m_Connected.Share(peer);
    hr = SetMediaType(pmt);
    if (FAILED(hr)) {
        ForgetPeer();
        BreakConnect();
    }
    return hr;
}

void CBasePin::ForgetPeer()
{
    m_Connected.Reset();
}

// Ends the connection at this end only: the peer needs a Disconnect call of its own.
STDMETHODIMP CBasePin::Disconnect()
{
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    if (!m_Connected)
        return S_FALSE;
    // Runs while the peer is still recorded; if it fails, the pin stays connected.
    HRESULT hr = BreakConnect();
    if (FAILED(hr))
        return hr;
    ForgetPeer();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin **pPin)
{
    if (!pPin)
        return E_POINTER;
    CAutoLock lock(m_pLock); // Disconnect releases the peer
    *pPin = m_Connected.Copy();
    return *pPin ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE *pmt)
{
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // Disconnect does not clear m_mt, so this test is what keeps the type of an ended connection
    // from being handed out.
    if (!m_Connected) {
        static_cast<CMediaType *>(pmt)->InitMediaType();
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO *info)
{
    if (!info)
        return E_POINTER;
    // The caller receives a reference to the filter and has to release it.
    info->pFilter = m_pFilter;
    m_pFilter->AddRef();
    info->achName[0] = L'\0';
    if (m_pName) {
        std::wcsncpy(info->achName, m_pName.get(), MAX_PIN_NAME - 1);
        info->achName[MAX_PIN_NAME - 1] = L'\0';
    }
    info->dir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION *dir)
{
    if (!dir)
        return E_POINTER;
    *dir = m_dir;
    return S_OK;
}

// The id is the pin's name, the string that CBaseFilter::FindPin compares. The caller owns the
// copy and frees it with CoTaskMemFree.
STDMETHODIMP CBasePin::QueryId(LPWSTR *id)
{
    if (!id)
        return E_POINTER;
    *id = nullptr;
    *id = CoTaskMemWideCopy(m_pName ? m_pName.get() : L"");
    return *id ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE *pmt)
{
    if (!pmt)
        return E_POINTER;
    HRESULT hr = CheckMediaType(AsMediaType(pmt));
    return FAILED(hr) ? S_FALSE : hr;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes **ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    auto *enumerator = new (std::nothrow) CEnumMediaTypes(this, nullptr);
    if (!enumerator)
        return E_OUTOFMEMORY;
    return GetInterface(enumerator, reinterpret_cast<void **>(ppEnum));
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin **, ULONG *) { return E_NOTIMPL; }

STDMETHODIMP CBasePin::EndOfStream() { return S_OK; }

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

STDMETHODIMP CBasePin::SetSink(IQualityControl *) { return S_OK; }

HRESULT CBasePin::SetMediaType(const CMediaType *pmt) { return m_mt.Set(*pmt); }

HRESULT CBasePin::CheckConnect(IPin *pin)
{
    PIN_DIRECTION peerDir = PINDIR_INPUT;
    HRESULT hr = pin->QueryDirection(&peerDir);
    if (FAILED(hr))
        return hr;
    return peerDir == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

// An override has to cope with two situations: in Disconnect the peer is still recorded, while
// after a failed connection m_Connected is already empty, and CheckConnect itself may be the step
// that failed.
HRESULT CBasePin::BreakConnect() { return S_OK; }

HRESULT CBasePin::CompleteConnect(IPin *) { return S_OK; }

// With this default CEnumMediaTypes::Next stops at position 0, so the pin's own list is empty and
// a connection rests on the receiver's types or on a complete type given to Connect.
HRESULT CBasePin::GetMediaType(int, CMediaType *) { return E_UNEXPECTED; }

HRESULT CBasePin::Active() { return S_OK; }

HRESULT CBasePin::Inactive()
{
    m_bRunTimeError = FALSE;
    return S_OK;
}

HRESULT CBasePin::Run(REFERENCE_TIME) { return S_OK; }
