// The native tool's own small graph, in place of a filter graph manager: a source filter whose
// output pin feeds the writer's input pin exactly as a DirectShow output pin does, and the
// graph both join, whose event sink tells the tool of completion.
//
// Connection: IPin::Connect on the source's pin runs ReceiveConnection on the writer's input
// with the stream's WAVEFORMATEX, then the allocator: the input pin's GetAllocatorRequirements,
// GetAllocator, SetProperties, NotifyAllocator. Pause commits the allocator and starts the
// source's streaming thread: GetBuffer, read whole frames straight into the sample, Receive,
// Release; EndOfStream at the end of the input. The thread stops at the first failed delivery
// (raising EC_ERRORABORT), at a read error, when told to stop reading (the writer's
// EC_COMPLETE), or when the filter stops.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <windows.h>
#include <dshow.h>

#include "Streams.h"
#include "StreamFormat.h"

// Fills the buffer with whole frames, at most capacity bytes: the byte count, 0 at the end of
// the input, -1 after a read error.
using ReadFunction = std::function<long(BYTE *buffer, long capacity)>;
// Asked before each read: false stops the reading.
using KeepReadingFunction = std::function<bool()>;

class CToolSource : public CBaseFilter {
public:
    // A new source with one reference, or null without memory.
    static CToolSource *Create(const StreamFormat &format, ReadFunction read, KeepReadingFunction keepReading);
    ~CToolSource() override;

    IPin *OutputPin();
    // The connection's media type: what the source offers.
    const CMediaType &OfferedType() const;

    // Whether the streaming thread met a read error, and the failure of a delivery that ended
    // it (S_OK when none failed). Read once the filter has stopped.
    bool ReadFailed() const;
    HRESULT DeliveryFailure() const;

    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override;

private:
    class COutputPin;
    CToolSource();

    CCritSec stateLock;
    std::unique_ptr<COutputPin> pin;
};

class CToolGraph : public IFilterGraph, public IMediaEventSink {
public:
    CToolGraph() = default;
    // Removes every filter from the graph (JoinFilterGraph with nulls) and releases it.
    ~CToolGraph();
    CToolGraph(const CToolGraph &) = delete;
    CToolGraph &operator=(const CToolGraph &) = delete;

    // State changes of every filter, the one added last first: add the source first, and the
    // writer changes state before it, as a filter graph manager changes the renderers first.
    HRESULT Pause();
    HRESULT Run();
    // Stops every filter even after a failure; the first failure is returned.
    HRESULT Stop();

    // Waits up to the time for EC_COMPLETE or EC_ERRORABORT: true when one has come.
    bool WaitForEnd(std::chrono::milliseconds timeout);
    // Whether the writer has raised EC_COMPLETE (any thread, no wait).
    bool Completed() const { return completed.load(); }
    // The failure of EC_ERRORABORT, S_OK while none came.
    HRESULT AbortResult() const;

    // IUnknown: IFilterGraph and IMediaEventSink. The graph lives where the tool puts it; its
    // count is kept but never deletes it.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IFilterGraph
    STDMETHODIMP AddFilter(IBaseFilter *filter, LPCWSTR name) override;
    STDMETHODIMP RemoveFilter(IBaseFilter *filter) override;
    STDMETHODIMP EnumFilters(IEnumFilters **ppEnum) override;
    STDMETHODIMP FindFilterByName(LPCWSTR name, IBaseFilter **ppFilter) override;
    // The output pin's Connect with the type.
    STDMETHODIMP ConnectDirect(IPin *out, IPin *in, const AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP Reconnect(IPin *pin) override;
    STDMETHODIMP Disconnect(IPin *pin) override;
    STDMETHODIMP SetDefaultSyncSource() override;

    // IMediaEventSink: records the end of the stream; other events are not used.
    STDMETHODIMP Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override;

private:
    std::atomic<LONG> refCount{0};
    std::vector<IBaseFilter *> filters; // with a reference each, in the order added

    mutable std::mutex eventLock;
    std::condition_variable ended;
    std::atomic<bool> completed{false};
    bool aborted = false;
    HRESULT abortResult = S_OK;
};
