// A host's own small filter graph, CHostGraph, in place of a filter graph manager: the
// IFilterGraph that filters join and the IMediaEventSink they raise their events through. It
// records every Notify(code, p1, p2), from whatever thread, and lets the host wait for them:
//
//   CHostGraph graph;
//   graph.AddFilter(sourceFilter, L"Source");  graph.AddFilter(writerFilter, L"Writer");
//   graph.ConnectDirect(sourcePin, writerInputPin, nullptr);
//   graph.Pause();  graph.Run();
//   while (!graph.WaitForEvents({EC_COMPLETE, EC_ERRORABORT}, 1, interval)) { ... }
//   graph.Stop();
//
// It holds a reference on every filter added, until RemoveFilter or its destruction, which
// removes every filter (JoinFilterGraph with nulls) before releasing it. The filters hold none
// on the graph, so it lives where the host puts it and counts its references without ever
// deleting itself; declared after the filters that live on the stack, it goes before them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>
#include <dshow.h>

#include "owners/ComPtr.h"

class CHostGraph : public IFilterGraph, public IMediaEventSink {
public:
    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };

    CHostGraph() = default;
    ~CHostGraph();
    CHostGraph(const CHostGraph &) = delete;
    CHostGraph &operator=(const CHostGraph &) = delete;

    // The events so far, in the order they came.
    std::vector<Event> Events() const;
    size_t Count(LONG code) const;
    // Waits until count events of the codes (all of them together) have come; false when the
    // time passes first.
    bool WaitForEvents(std::initializer_list<LONG> codes, size_t count, std::chrono::milliseconds timeout);

    // State changes of every filter, the one added last first (add them from upstream to
    // downstream, and the downstream filters change first, as in a filter graph manager). The
    // first failure is returned; Stop stops every filter even so.
    HRESULT Pause();
    HRESULT Run(REFERENCE_TIME start = 0);
    HRESULT Stop();

    // IUnknown: IFilterGraph and IMediaEventSink.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IFilterGraph
    STDMETHODIMP AddFilter(IBaseFilter *filter, LPCWSTR name) override;
    STDMETHODIMP RemoveFilter(IBaseFilter *filter) override;
    STDMETHODIMP EnumFilters(IEnumFilters **ppEnum) override;
    STDMETHODIMP FindFilterByName(LPCWSTR name, IBaseFilter **ppFilter) override;
    // The output pin's Connect with the type (null: the pin's choice).
    STDMETHODIMP ConnectDirect(IPin *out, IPin *in, const AM_MEDIA_TYPE *pmt) override;
    STDMETHODIMP Reconnect(IPin *pin) override;
    // The pin's own Disconnect.
    STDMETHODIMP Disconnect(IPin *pin) override;
    // E_NOTIMPL: the graph has no clock, and its filters run without one.
    STDMETHODIMP SetDefaultSyncSource() override;

    // IMediaEventSink: recorded, S_OK.
    STDMETHODIMP Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override;

private:
    struct Member {
        ComPtr<IBaseFilter> filter;
        std::wstring name;
    };

    std::atomic<LONG> refCount{0};
    // Added, joined and removed on the host's thread.
    std::vector<Member> filters;

    mutable std::mutex eventLock;
    std::condition_variable eventCame;
    std::vector<Event> events;
};
