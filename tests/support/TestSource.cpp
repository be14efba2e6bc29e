/*
 * Lets a test play the upstream side of a filter connection. The methods here keep the filter
 * state and forward the rest: connecting goes to the pin, sample delivery to the streamer, and
 * stream events straight to the peer that the pin reports. The state is shared by Stop, Pause, Run
 * and Disconnect, and the allocator follows it: committed on leaving stopped, decommitted on Stop.
 * A test connects, pauses, delivers, stops and then disconnects.
 */
#include "tests/support/TestSource.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "owners/ComPtr.h"

CTestSource::~CTestSource()
{
    Stop();
    if (ComPtr<IPin> input{pin.Peer()}; input) {
        EXPECT_EQ(S_OK, input->Disconnect()) << "the test source's peer refuses to disconnect";
        // Runs even when the peer refused, so this side lets go in either case.
        pin.Forget();
    }
    // Checked last, because a peer may hold its references on the source until it is disconnected.
    EXPECT_EQ(0, refCount.load()) << "references are still held on the test source";
}

HRESULT CTestSource::Connect(IPin *input, const WAVEFORMATEX &format)
{
    return Connect(input, TestMediaType::Wave(format));
}

HRESULT CTestSource::Connect(IPin *input, TestMediaType type)
{
    return pin.ConnectWith(input, *type.Get());
}

HRESULT CTestSource::Disconnect()
{
    ComPtr<IPin> input{pin.Peer()};
    if (!input)
        return S_FALSE;
    // Tested after the peer, so an unconnected source answers S_FALSE even while it runs.
    if (state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    // The input pin goes first: if it refuses, this side keeps its connection and the call can be
    // repeated.
    HRESULT hr = input->Disconnect();
    if (FAILED(hr))
        return hr;
    return pin.Disconnect();
}

DeliveryResult CTestSource::Deliver(Delivery delivery)
{
    streamer.Start(std::move(delivery));
    return streamer.Wait();
}

HRESULT CTestSource::EndOfStream()
{
    ComPtr<IPin> input{pin.Peer()};
    return input ? input->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CTestSource::BeginFlush()
{
    ComPtr<IPin> input{pin.Peer()};
    return input ? input->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CTestSource::EndFlush()
{
    ComPtr<IPin> input{pin.Peer()};
    return input ? input->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CTestSource::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    ComPtr<IPin> input{pin.Peer()};
    return input ? input->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CTestSource::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IMediaFilter ||
        riid == IID_IBaseFilter)
        *ppv = static_cast<IBaseFilter *>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CTestSource::AddRef() { return static_cast<ULONG>(++refCount); }

STDMETHODIMP_(ULONG) CTestSource::Release() { return static_cast<ULONG>(--refCount); }

STDMETHODIMP CTestSource::GetClassID(CLSID *) { return E_NOTIMPL; }

STDMETHODIMP CTestSource::Stop()
{
    // The request precedes the decommit, and the streamer's Stop follows it: waiting earlier could
    // hang on a GetBuffer with no free buffer.
    streamer.RequestStop();
    ComPtr<IMemAllocator> buffers{pin.Allocator()};
    // Wakes a GetBuffer that waits, so that the delivery ends.
    HRESULT hr = buffers ? buffers->Decommit() : S_OK;
    streamer.Stop();
    state = State_Stopped;
    return hr;
}

STDMETHODIMP CTestSource::Pause()
{
    // Going from running back to paused skips the commit. A failed commit leaves the state
    // stopped; without an allocator the pause still succeeds.
    if (state == State_Stopped) {
        ComPtr<IMemAllocator> buffers{pin.Allocator()};
        if (buffers) {
            HRESULT hr = buffers->Commit();
            if (FAILED(hr))
                return hr;
        }
    }
    state = State_Paused;
    return S_OK;
}

STDMETHODIMP CTestSource::Run(REFERENCE_TIME)
{
    if (state == State_Stopped) {
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    state = State_Running;
    return S_OK;
}

// The timeout is ignored, since the state is set before Stop, Pause or Run returns successfully.
STDMETHODIMP CTestSource::GetState(DWORD, FILTER_STATE *current)
{
    if (!current)
        return E_POINTER;
    *current = state;
    return S_OK;
}

STDMETHODIMP CTestSource::SetSyncSource(IReferenceClock *) { return S_OK; }

STDMETHODIMP CTestSource::GetSyncSource(IReferenceClock **clock)
{
    if (!clock)
        return E_POINTER;
    *clock = nullptr;
    return S_OK;
}

STDMETHODIMP CTestSource::EnumPins(IEnumPins **ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CTestSource::FindPin(LPCWSTR id, IPin **ppPin)
{
    if (!id || !ppPin)
        return E_POINTER;
    *ppPin = nullptr;
    if (std::wstring(id) != CTestOutputPin::kName)
        return VFW_E_NOT_FOUND;
    *ppPin = &pin;
    // The pin forwards its reference count to the filter, so this counts the caller's reference on
    // the pin.
    AddRef();
    return S_OK;
}

STDMETHODIMP CTestSource::QueryFilterInfo(FILTER_INFO *info)
{
    if (!info)
        return E_POINTER;
    // Leaves room for the terminator: of a 200-character name, 127 are copied and the zero lands
    // at index 127.
    const size_t length = std::min<size_t>(name.size(), MAX_FILTER_NAME - 1);
    std::copy_n(name.c_str(), length, info->achName);
    info->achName[length] = L'\0';
    info->pGraph = graph;
    if (graph)
        graph->AddRef();
    return S_OK;
}

STDMETHODIMP CTestSource::JoinFilterGraph(IFilterGraph *newGraph, LPCWSTR newName)
{
    graph = newGraph;
    // A null name becomes empty, as std::wstring cannot be assigned a null pointer.
    name = newName ? newName : L"";
    return S_OK;
}

STDMETHODIMP CTestSource::QueryVendorInfo(LPWSTR *vendorInfo)
{
    if (vendorInfo)
        *vendorInfo = nullptr;
    return E_NOTIMPL;
}
