// CBasePin: the platform's base of a pin. It keeps the connected peer and the connection's
// media type, runs the connection protocol (Connect with type negotiation, ReceiveConnection,
// Disconnect) through the overridable steps CheckConnect, CheckMediaType, SetMediaType,
// CompleteConnect and BreakConnect, and answers IPin and IQualityControl. Its references
// count on its filter: a pin has no lifetime of its own.
#pragma once

#include <atomic>
#include <memory>

#include <windows.h>
#include <dshow.h>

#include "baseclasses/BaseFilter.h"
#include "baseclasses/ComBase.h"
#include "baseclasses/CritSec.h"
#include "baseclasses/MediaType.h"
#include "owners/ComPtr.h"

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    // lock: the pin's lock, held by the connection calls (usually the filter's state lock).
    // phr is set to E_OUTOFMEMORY when the name cannot be copied.
    CBasePin(LPCTSTR objectName, CBaseFilter *filter, CCritSec *lock, HRESULT *phr,
             LPCWSTR pinName, PIN_DIRECTION dir);
    ~CBasePin() override;

    // IUnknown: QueryInterface is the pin's own; AddRef and Release go to the filter.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IPin, IQualityControl, then CUnknown's answer.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // IPin
    STDMETHODIMP Connect(IPin *receivePin, const AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP ReceiveConnection(IPin *connector, const AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP Disconnect() override;
    // The peer with a reference, taken under the pin's lock.
    STDMETHODIMP ConnectedTo(IPin **pPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO *info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION *dir) override;
    STDMETHODIMP QueryId(LPWSTR *id) override;
    // S_OK or S_FALSE: CheckMediaType's failures become S_FALSE.
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes **ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin **pins, ULONG *count) override;
    STDMETHODIMP EndOfStream() override;
    // Accepts the segment: a pin that uses its times overrides this.
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // IQualityControl: SetSink accepts a sink and keeps none (this pin sends no quality messages).
    STDMETHODIMP SetSink(IQualityControl *sink) override;

    // The steps of a connection, for derived pins.
    virtual HRESULT CheckMediaType(const CMediaType *pmt) = 0;
    // Stores the connection's media type.
    virtual HRESULT SetMediaType(const CMediaType *pmt);
    // Refuses a peer of the same direction (VFW_E_INVALID_DIRECTION).
    virtual HRESULT CheckConnect(IPin *pin);
    // Undoes CheckConnect and what a failed or ended connection leaves.
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin *receivePin);
    // The pin's preferred types from position 0: E_UNEXPECTED here (none).
    virtual HRESULT GetMediaType(int position, CMediaType *pmt);

    // State changes, called by CBaseFilter on connected pins only.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME start);

    BOOL IsConnected() const { return m_Connected ? TRUE : FALSE; }
    IPin *GetConnected() const { return m_Connected.Get(); }
    BOOL IsStopped() const { return m_pFilter->IsStopped(); }
    LPWSTR Name() const { return m_pName.get(); }
    PIN_DIRECTION Direction() const { return m_dir; }
    CMediaType &CurrentMediaType() { return m_mt; }

protected:
    std::unique_ptr<WCHAR[]> m_pName;
    ComPtr<IPin> m_Connected; // the peer
    const PIN_DIRECTION m_dir;
    CCritSec *const m_pLock;
    CBaseFilter *const m_pFilter;
    CMediaType m_mt;                     // the connection's type
    // Set by a derived pin after a streaming error it has reported; cleared by Inactive.
    std::atomic<BOOL> m_bRunTimeError{FALSE};

private:
    // Connect's steps, with the lock held.
    HRESULT AgreeMediaType(IPin *receivePin, const CMediaType *pmt);
    HRESULT TryMediaTypes(IPin *receivePin, const CMediaType *pmt, IEnumMediaTypes *types);
    HRESULT AttemptConnection(IPin *receivePin, const CMediaType *pmt);
    // The steps both ends of a connection share: CheckConnect, CheckMediaType, recording the
    // peer and SetMediaType. A failure is returned with the peer forgotten and BreakConnect run.
    HRESULT AcceptPeer(IPin *peer, const CMediaType *pmt);
    void ForgetPeer();
};
