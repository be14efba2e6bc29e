/*
 * Connects an output pin directly to an input pin, agrees on an allocator with it and hands out
 * what a delivery needs. ConnectWith records the peer, offers the connection, keeps the accepted
 * type and negotiates the allocator; a failure after the peer is recorded is undone through
 * Forget. connectionLock guards the peer, the type and the allocator, and is let go before the
 * calls that negotiate with the input pin, so that pin may ask this one questions meanwhile. A
 * streaming thread works from the snapshot that Path takes under the lock.
 */
#include "tests/support/TestOutputPin.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr LONG kRequestedBuffers = 1;
constexpr LONG kRequestedBufferSize = 176400;

// Copies the format block, so the caller may free its own. pUnk is dropped because no reference is
// taken on it. type.pbFormat still holds the caller's pointer until Get replaces it, so read the
// block from `format`.
TestMediaType CopyOf(const AM_MEDIA_TYPE &type)
{
    TestMediaType copy;
    copy.type = type;
    copy.type.pUnk = nullptr;
    if (type.pbFormat && type.cbFormat)
        copy.format.assign(type.pbFormat, type.pbFormat + type.cbFormat);
    return copy;
}

} // namespace

HRESULT CTestOutputPin::ConnectWith(IPin *input, const AM_MEDIA_TYPE &type)
{
    if (!input)
        return E_POINTER;
    if (!FilterStopped())
        return VFW_E_NOT_STOPPED;
    {
        std::lock_guard<std::mutex> lock(connectionLock);
        if (peer)
            return VFW_E_ALREADY_CONNECTED;
        // Known before the input pin hears of the connection, as an output pin does.
        peer.Share(input);
    }
    HRESULT hr = input->ReceiveConnection(this, &type);
    if (FAILED(hr)) {
        Forget();
        return hr;
    }
    {
        std::lock_guard<std::mutex> lock(connectionLock);
        connected = CopyOf(type);
    }
    hr = NegotiateAllocator(input);
    if (FAILED(hr)) {
        // The input pin has accepted the connection by now and must be told that it is over; after
        // a refused ReceiveConnection there is nothing to tell it.
        input->Disconnect();
        Forget();
        return hr;
    }
    return S_OK;
}

// Takes the input pin's own allocator, sized for both sides. The members are set only once every
// step has succeeded, so a failure leaves no half-made state here.
HRESULT CTestOutputPin::NegotiateAllocator(IPin *input)
{
    ComPtr<IMemInputPin> memInput;
    HRESULT hr = input->QueryInterface(IID_IMemInputPin, memInput.PutVoid());
    if (FAILED(hr))
        return hr;
    ALLOCATOR_PROPERTIES request{kRequestedBuffers, kRequestedBufferSize, 1, 0};
    ALLOCATOR_PROPERTIES needs{};
    // An input pin without requirements may fail this call, and the request then stays as it is.
    // Otherwise the larger value wins field by field: needs of 4 buffers of 4096 bytes make it 4
    // buffers of 176400.
    if (SUCCEEDED(memInput->GetAllocatorRequirements(&needs))) {
        request.cBuffers = std::max(request.cBuffers, needs.cBuffers);
        request.cbBuffer = std::max(request.cbBuffer, needs.cbBuffer);
        request.cbAlign = std::max(request.cbAlign, needs.cbAlign);
        request.cbPrefix = std::max(request.cbPrefix, needs.cbPrefix);
    }
    ComPtr<IMemAllocator> offeredAllocator;
    hr = memInput->GetAllocator(offeredAllocator.Put());
    if (FAILED(hr))
        return hr;
    ALLOCATOR_PROPERTIES actual{};
    hr = offeredAllocator->SetProperties(&request, &actual);
    if (FAILED(hr))
        return hr;
    // FALSE says that the samples are not read-only.
    hr = memInput->NotifyAllocator(offeredAllocator.Get(), FALSE);
    if (FAILED(hr))
        return hr;
    std::lock_guard<std::mutex> lock(connectionLock);
    peerInput = std::move(memInput);
    allocator = std::move(offeredAllocator);
    granted = actual;
    return S_OK;
}

void CTestOutputPin::Forget()
{
    // Released once the lock is let go (they are declared before it), the peer last: its
    // last release may destroy the peer's filter, which releases this pin's filter in turn.
    ComPtr<IPin> oldPeer;
    ComPtr<IMemInputPin> oldInput;
    ComPtr<IMemAllocator> oldAllocator;
    std::lock_guard<std::mutex> lock(connectionLock);
    oldPeer = std::move(peer);
    oldInput = std::move(peerInput);
    oldAllocator = std::move(allocator);
    connected = TestMediaType{};
}

IPin *CTestOutputPin::Peer() const
{
    std::lock_guard<std::mutex> lock(connectionLock);
    return peer.Copy();
}

IMemAllocator *CTestOutputPin::Allocator() const
{
    std::lock_guard<std::mutex> lock(connectionLock);
    return allocator.Copy();
}

ALLOCATOR_PROPERTIES CTestOutputPin::Granted() const
{
    std::lock_guard<std::mutex> lock(connectionLock);
    return granted;
}

// Empty until the negotiation is complete, although the peer is known earlier.
std::optional<DeliveryPath> CTestOutputPin::Path() const
{
    std::lock_guard<std::mutex> lock(connectionLock);
    if (!peer || !peerInput || !allocator)
        return std::nullopt;
    DeliveryPath path;
    path.input.Share(peer.Get());
    path.memInput.Share(peerInput.Get());
    path.allocator.Share(allocator.Get());
    // The rate is read only from a block large enough for the whole structure. Where the rate is
    // 0, CTestStreamer sends its samples without times.
    if (connected.type.formattype == FORMAT_WaveFormatEx &&
        connected.format.size() >= sizeof(WAVEFORMATEX))
        path.bytesPerSecond =
            reinterpret_cast<const WAVEFORMATEX *>(connected.format.data())->nAvgBytesPerSec;
    return path;
}

bool CTestOutputPin::FilterStopped() const
{
    // A time-out of 0 asks for the state without waiting for a change to finish. Paused counts as
    // not stopped.
    FILTER_STATE state = State_Stopped;
    return SUCCEEDED(filter->GetState(0, &state)) && state == State_Stopped;
}

STDMETHODIMP CTestOutputPin::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IPin)
        *ppv = static_cast<IPin *>(this);
    else if (riid == IID_IMediaSeeking && seeking.Offered())
        *ppv = static_cast<IMediaSeeking *>(&seeking);
    else if (riid == IID_IMediaPosition && seeking.Offered())
        *ppv = static_cast<IMediaPosition *>(&seeking);
    else
        return E_NOINTERFACE;
    // The reference is counted on the pin, also when the pointer handed out belongs to `seeking`.
    AddRef();
    return S_OK;
}

STDMETHODIMP CTestOutputPin::Connect(IPin *receivePin, const AM_MEDIA_TYPE *pmt)
{
    // Without a type from the caller the pin's own offered type is used.
    return ConnectWith(receivePin, pmt ? *pmt : *offered.Get());
}

STDMETHODIMP CTestOutputPin::ConnectionMediaType(AM_MEDIA_TYPE *pmt)
{
    if (!pmt)
        return E_POINTER;
    *pmt = AM_MEDIA_TYPE{};
    std::lock_guard<std::mutex> lock(connectionLock);
    if (!peer)
        return VFW_E_NOT_CONNECTED;
    *pmt = connected.type;
    // The copied pointers are cleared first, so that running out of memory leaves the caller no
    // pointer into this pin's data. The block is the caller's to free with CoTaskMemFree.
    pmt->pUnk = nullptr;
    pmt->cbFormat = 0;
    pmt->pbFormat = nullptr;
    if (!connected.format.empty()) {
        const std::vector<BYTE> &format = connected.format;
        pmt->pbFormat = static_cast<BYTE *>(CoTaskMemAlloc(format.size()));
        if (!pmt->pbFormat)
            return E_OUTOFMEMORY;
        std::memcpy(pmt->pbFormat, format.data(), format.size());
        pmt->cbFormat = static_cast<ULONG>(format.size());
    }
    return S_OK;
}

STDMETHODIMP CTestOutputPin::Disconnect()
{
    if (!FilterStopped())
        return VFW_E_NOT_STOPPED;
    if (ComPtr<IPin> input{Peer()}; !input)
        return S_FALSE;
    // Clears this side only; the input pin needs a Disconnect call of its own.
    Forget();
    return S_OK;
}
