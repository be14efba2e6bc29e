// The test source's output pin "Output", CTestOutputPin: the connection to an input pin, made
// as a DirectShow output pin makes it, through the input pin's IPin and IMemInputPin only.
//
// ConnectWith: ReceiveConnection on the input pin with the media type, then the allocator:
// the input pin's GetAllocator, its GetAllocatorRequirements (taken into account when it
// answers), SetProperties with the request (1 buffer of 176,400 bytes, what Wine's WAVE parser
// asks for 44.1 kHz 16-bit stereo), NotifyAllocator. A failed negotiation disconnects the
// input pin again and returns the failure. IPin::Connect given no type offers 16-bit stereo
// 44.1 kHz PCM. The pin offers the seeking interfaces of CTestSeeking.
//
// Its references are its filter's; it connects and disconnects only while the filter is
// stopped. The connection is written on the test's thread and read from any.
#pragma once

#include <cstring>
#include <mutex>
#include <optional>

#include <windows.h>
#include <dshow.h>

#include "owners/ComPtr.h"
#include "tests/support/TestMedia.h"
#include "tests/support/TestSeeking.h"

// What a delivery needs of the connection, each with a reference of its own.
struct DeliveryPath {
    ComPtr<IPin> input;
    ComPtr<IMemInputPin> memInput;
    ComPtr<IMemAllocator> allocator;
    DWORD bytesPerSecond = 0; // of the connection's wave format; 0: no times on the samples
};

class CTestOutputPin : public IPin {
public:
    static constexpr WCHAR kName[] = L"Output";

    // filter: the pin's filter, without a reference.
    explicit CTestOutputPin(IBaseFilter *filter) : filter(filter), seeking(this) {}
    CTestOutputPin(const CTestOutputPin &) = delete;
    CTestOutputPin &operator=(const CTestOutputPin &) = delete;

    // Connects to input with the type (see above).
    HRESULT ConnectWith(IPin *input, const AM_MEDIA_TYPE &type);
    // Drops the connection on this side, without a call on the input pin.
    void Forget();
    // The connected input pin with a reference, or null.
    IPin *Peer() const;
    // The connection's allocator with a reference, or null.
    IMemAllocator *Allocator() const;
    // The properties the allocator granted at the last connection.
    ALLOCATOR_PROPERTIES Granted() const;
    // The connection as a delivery needs it; none while not connected.
    std::optional<DeliveryPath> Path() const;
    CTestSeeking &Seeking() { return seeking; }
    const CTestSeeking &Seeking() const { return seeking; }

    // IUnknown: IPin, and IMediaSeeking and IMediaPosition while offered.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return filter->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return filter->Release(); }

    // IPin
    STDMETHODIMP Connect(IPin *receivePin, const AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP ReceiveConnection(IPin *, const AM_MEDIA_TYPE *) override { return E_UNEXPECTED; }
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin **pPin) override
    {
        if (!pPin)
            return E_POINTER;
        *pPin = Peer();
        return *pPin ? S_OK : VFW_E_NOT_CONNECTED;
    }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO *info) override
    {
        if (!info)
            return E_POINTER;
        info->pFilter = filter;
        filter->AddRef();
        info->dir = PINDIR_OUTPUT;
        std::memcpy(info->achName, kName, sizeof(kName));
        return S_OK;
    }
    STDMETHODIMP QueryDirection(PIN_DIRECTION *dir) override
    {
        if (!dir)
            return E_POINTER;
        *dir = PINDIR_OUTPUT;
        return S_OK;
    }
    STDMETHODIMP QueryId(LPWSTR *id) override
    {
        if (!id)
            return E_POINTER;
        *id = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof(kName)));
        if (!*id)
            return E_OUTOFMEMORY;
        std::memcpy(*id, kName, sizeof(kName));
        return S_OK;
    }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE *) override { return S_OK; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes **) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInternalConnections(IPin **, ULONG *) override { return E_NOTIMPL; }
    // Calls that travel downstream only.
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override
    {
        return E_UNEXPECTED;
    }

private:
    HRESULT NegotiateAllocator(IPin *input);
    bool FilterStopped() const;

    IBaseFilter *const filter;
    CTestSeeking seeking;
    TestMediaType offered = TestMediaType::Wave(WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16));

    mutable std::mutex connectionLock;
    ComPtr<IPin> peer;
    ComPtr<IMemInputPin> peerInput;
    ComPtr<IMemAllocator> allocator;
    TestMediaType connected;
    ALLOCATOR_PROPERTIES granted{};
};
