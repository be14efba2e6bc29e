// A test-side filter graph, CTestGraph: the IFilterGraph that filters join and the
// IMediaEventSink they raise their events through. It records every Notify(code, p1, p2),
// from whatever thread, and lets a test wait for an event:
//
//   CTestGraph graph;
//   graph.AddFilter(sourceFilter, L"Source");  graph.AddFilter(writerFilter, L"Writer");
//   graph.ConnectDirect(source.OutputPin(), writerInputPin, nullptr);
//   graph.Run();
//   ASSERT_TRUE(graph.WaitForEvent(EC_COMPLETE));
//   graph.Stop();
//
// It holds a reference on every filter added, until RemoveFilter or its destruction, which
// removes every filter (JoinFilterGraph with nulls) before releasing it. The filters hold none
// on the graph, so it lives where the test puts it and counts its references without ever
// deleting itself; declared after the filters that live on the stack, it goes before them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>
#include <dshow.h>

class CTestGraph : public IFilterGraph, public IMediaEventSink {
public:
    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };

    CTestGraph() = default;
    ~CTestGraph();
    CTestGraph(const CTestGraph &) = delete;
    CTestGraph &operator=(const CTestGraph &) = delete;

    // The events so far, in the order they came.
    std::vector<Event> Events() const;
    size_t Count(LONG code) const;
    // Waits until count events of the code have come; false when the time-out (a safety net
    // against a hang, not a measure) passes first.
    bool WaitForEvent(LONG code, size_t count = 1,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void ClearEvents();
    // What Notify answers.
    void SetNotifyResult(HRESULT result) { notifyResult = result; }

    // State changes of every filter, the one added last first (add them from upstream to
    // downstream, and the downstream filters change first, as in a filter graph manager). The
    // first failure is returned; Stop stops every filter even so.
    HRESULT Pause();
    HRESULT Run(REFERENCE_TIME start = 0);
    HRESULT Stop();

    LONG References() const { return refCount.load(); }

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
    STDMETHODIMP SetDefaultSyncSource() override;

    // IMediaEventSink
    STDMETHODIMP Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override;

private:
    struct Member {
        IBaseFilter *filter; // with a reference
        std::wstring name;
    };

    std::atomic<LONG> refCount{0};
    // Added, joined and removed on the test's thread.
    std::vector<Member> filters;

    mutable std::mutex eventLock;
    std::condition_variable eventCame;
    std::vector<Event> events;
    std::atomic<HRESULT> notifyResult{S_OK};
};
