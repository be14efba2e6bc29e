// A small filter and input pin built on the base classes, and the fakes around them: the
// owner object, a graph with an event sink, a peer pin, an allocator, a clock (and the sample
// of FakeSample.h).
// The fakes live on the stack and count their references instead of deleting themselves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <dshow.h>

#include "baseclasses/Streams.h"
#include "tests/support/FakeSample.h"

namespace testkit {

// The controlling IUnknown of an aggregated object (a filter, a pass-through): counts
// references and routes every interface request to the object's non-delegating
// QueryInterface.
struct CountingOwner : IUnknown {
    LONG refs = 0;
    INonDelegatingUnknown *inner = nullptr;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IID_IUnknown)
            return GetInterface(this, ppv);
        return inner->NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

// A graph that records the events raised through its IMediaEventSink; without offersSink it
// offers no event sink at all.
struct FakeGraph : IFilterGraph, IMediaEventSink {
    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };

    LONG refs = 0;
    bool offersSink = true;
    HRESULT notifyResult = S_OK;
    std::vector<Event> events;
    std::function<void()> onNotify; // what the graph does while it takes an event

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IFilterGraph)
            return GetInterface(static_cast<IFilterGraph *>(this), ppv);
        if (riid == IID_IMediaEventSink && offersSink)
            return GetInterface(static_cast<IMediaEventSink *>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }

    STDMETHODIMP Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override
    {
        events.push_back({code, param1, param2});
        if (onNotify)
            onNotify();
        return notifyResult;
    }

    STDMETHODIMP AddFilter(IBaseFilter *, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveFilter(IBaseFilter *) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFilters(IEnumFilters **) override { return E_NOTIMPL; }
    STDMETHODIMP FindFilterByName(LPCWSTR, IBaseFilter **) override { return E_NOTIMPL; }
    STDMETHODIMP ConnectDirect(IPin *, IPin *, const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    STDMETHODIMP Reconnect(IPin *) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect(IPin *) override { return E_NOTIMPL; }
    STDMETHODIMP SetDefaultSyncSource() override { return E_NOTIMPL; }
};

// Hands out copies of a list of media types.
class FakeTypeEnum : public IEnumMediaTypes {
public:
    explicit FakeTypeEnum(const std::vector<CMediaType> &types) : types(types) {}

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IEnumMediaTypes)
            return GetInterface(this, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE **out, ULONG *fetched) override
    {
        ULONG got = 0;
        while (got < count && position < types.size())
            out[got++] = CreateMediaType(&types[position++]);
        if (fetched)
            *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP Reset() override
    {
        position = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMediaTypes **) override { return E_NOTIMPL; }

private:
    virtual ~FakeTypeEnum() = default;
    std::vector<CMediaType> types;
    size_t position = 0;
    LONG refs = 0;
};

// The other end of a connection: answers its direction, offers a list of types, and records
// the connection it is asked to receive.
struct FakePeerPin : IPin {
    explicit FakePeerPin(PIN_DIRECTION dir) : dir(dir) {}

    LONG refs = 0;
    PIN_DIRECTION dir;
    std::vector<CMediaType> offered;
    HRESULT receiveResult = S_OK;
    std::vector<CMediaType> received;
    int disconnects = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IPin)
            return GetInterface(this, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }

    STDMETHODIMP ReceiveConnection(IPin *, const AM_MEDIA_TYPE *pmt) override
    {
        received.emplace_back(*pmt);
        return receiveResult;
    }
    STDMETHODIMP Disconnect() override
    {
        ++disconnects;
        return S_OK;
    }
    STDMETHODIMP QueryDirection(PIN_DIRECTION *out) override
    {
        *out = dir;
        return S_OK;
    }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes **ppEnum) override
    {
        return GetInterface(new FakeTypeEnum(offered), reinterpret_cast<void **>(ppEnum));
    }

    STDMETHODIMP Connect(IPin *, const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    STDMETHODIMP ConnectedTo(IPin **) override { return E_NOTIMPL; }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    STDMETHODIMP QueryPinInfo(PIN_INFO *) override { return E_NOTIMPL; }
    STDMETHODIMP QueryId(LPWSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInternalConnections(IPin **, ULONG *) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return E_NOTIMPL; }
    STDMETHODIMP BeginFlush() override { return E_NOTIMPL; }
    STDMETHODIMP EndFlush() override { return E_NOTIMPL; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }
};

// Counts decommits; decommitResult is what Decommit answers.
struct FakeAllocator : IMemAllocator {
    LONG refs = 0;
    int decommits = 0;
    HRESULT decommitResult = S_OK;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IMemAllocator)
            return GetInterface(this, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }

    STDMETHODIMP Decommit() override
    {
        ++decommits;
        return decommitResult;
    }
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES *, ALLOCATOR_PROPERTIES *) override { return E_NOTIMPL; }
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES *) override { return E_NOTIMPL; }
    STDMETHODIMP Commit() override { return E_NOTIMPL; }
    STDMETHODIMP GetBuffer(IMediaSample **, REFERENCE_TIME *, REFERENCE_TIME *, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseBuffer(IMediaSample *) override { return E_NOTIMPL; }
};

struct FakeClock : IReferenceClock {
    LONG refs = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IReferenceClock)
            return GetInterface(this, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }

    STDMETHODIMP GetTime(REFERENCE_TIME *) override { return E_NOTIMPL; }
    STDMETHODIMP AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR *) override { return E_NOTIMPL; }
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR *) override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD_PTR) override { return E_NOTIMPL; }
};

// An audio type with a small format block.
inline CMediaType AudioType()
{
    CMediaType type(&MEDIATYPE_Audio);
    type.SetSubtype(&MEDIASUBTYPE_PCM);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    const BYTE format[] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    type.SetFormat(format, sizeof(format));
    return type;
}

inline CMediaType VideoType()
{
    CMediaType type(&MEDIATYPE_Video);
    type.SetFormatType(&FORMAT_None);
    return type;
}

class TestFilter;

// A rendered input pin that accepts audio only, logs its state changes into the filter's log
// and lets a test choose the results of its overridable steps.
class TestPin : public CRenderedInputPin {
public:
    TestPin(TestFilter *filter, CCritSec *lock, LPCWSTR name, const char *label);

    HRESULT activeResult = S_OK;
    HRESULT inactiveResult = S_OK;
    HRESULT runResult = S_OK;
    HRESULT setTypeResult = S_OK;
    HRESULT completeResult = S_OK;
    HRESULT breakResult = S_OK;
    // Results of the next Receive calls that pass the base class's checks, in order.
    std::vector<HRESULT> receiveResults;
    std::vector<IMediaSample *> receivedSamples;
    // Preferred types reported through GetMediaType.
    std::vector<CMediaType> preferred;
    int setTypeCalls = 0;
    int completeCalls = 0;
    int breakCalls = 0;
    int checkTypeCalls = 0;
    // Called at the end of Run, with the filter's lock held, before the state is running.
    std::function<void()> onRun;

    HRESULT CheckMediaType(const CMediaType *pmt) override
    {
        ++checkTypeCalls;
        return *pmt->Type() == MEDIATYPE_Audio ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT SetMediaType(const CMediaType *pmt) override
    {
        ++setTypeCalls;
        return FAILED(setTypeResult) ? setTypeResult : CRenderedInputPin::SetMediaType(pmt);
    }
    HRESULT CompleteConnect(IPin *peer) override
    {
        ++completeCalls;
        return FAILED(completeResult) ? completeResult : CRenderedInputPin::CompleteConnect(peer);
    }
    HRESULT BreakConnect() override
    {
        ++breakCalls;
        return FAILED(breakResult) ? breakResult : CRenderedInputPin::BreakConnect();
    }
    HRESULT GetMediaType(int position, CMediaType *pmt) override
    {
        if (position < 0 || static_cast<size_t>(position) >= preferred.size())
            return VFW_S_NO_MORE_ITEMS;
        *pmt = preferred[position];
        return S_OK;
    }
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT Run(REFERENCE_TIME start) override;

    STDMETHODIMP Receive(IMediaSample *sample) override
    {
        HRESULT hr = CRenderedInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        receivedSamples.push_back(sample);
        if (receiveResults.empty())
            return S_OK;
        hr = receiveResults.front();
        receiveResults.erase(receiveResults.begin());
        return hr;
    }

    // What a derived renderer does after reporting a streaming error.
    void SetRunTimeError() { m_bRunTimeError = TRUE; }
    BOOL AtEndOfStream() const { return m_bAtEndOfStream; }

private:
    TestFilter *const filter;
    const std::string label;
};

// Two input pins, "Input" and "Second", and a log of the calls the base class makes.
class TestFilter : public CBaseFilter {
public:
    explicit TestFilter(LPUNKNOWN owner, REFCLSID clsid = GUID_NULL)
        : CBaseFilter(nullptr, owner, &lock, clsid),
          input(this, &lock, L"Input", "Input"),
          second(this, &lock, L"Second", "Second")
    {
    }

    int GetPinCount() override { return 2; }
    CBasePin *GetPin(int n) override
    {
        switch (n) {
        case 0:
            return &input;
        case 1:
            return &second;
        default:
            return nullptr;
        }
    }
    // Logged, so a test sees that Run pauses through this object's own Pause.
    STDMETHODIMP Pause() override
    {
        log.push_back("Pause");
        return CBaseFilter::Pause();
    }

    FILTER_STATE State()
    {
        FILTER_STATE state = State_Stopped;
        GetState(0, &state);
        return state;
    }

    CCritSec lock;
    std::vector<std::string> log;
    TestPin input;
    TestPin second;
};

inline TestPin::TestPin(TestFilter *filter, CCritSec *lock, LPCWSTR name, const char *label)
    : CRenderedInputPin(nullptr, filter, lock, nullptr, name), filter(filter), label(label)
{
}

inline HRESULT TestPin::Active()
{
    filter->log.push_back("Active " + label);
    return FAILED(activeResult) ? activeResult : CRenderedInputPin::Active();
}

inline HRESULT TestPin::Inactive()
{
    filter->log.push_back("Inactive " + label);
    HRESULT hr = CRenderedInputPin::Inactive();
    return FAILED(inactiveResult) ? inactiveResult : hr;
}

inline HRESULT TestPin::Run(REFERENCE_TIME start)
{
    filter->log.push_back("Run " + label + " " + std::to_string(start));
    HRESULT hr = FAILED(runResult) ? runResult : CRenderedInputPin::Run(start);
    if (onRun)
        onRun();
    return hr;
}

// A test filter owned by a counting owner, with the objects it deals with. These are
// declared first, so that they outlive the filter, which may still hold some of them.
struct FilterFixture {
    FilterFixture() { owner.inner = &filter; }

    // Connects pin to peer with the audio type, as an upstream output pin does.
    static HRESULT Connect(TestPin &pin, FakePeerPin &peer)
    {
        CMediaType type = AudioType();
        return pin.ReceiveConnection(&peer, &type);
    }

    CountingOwner owner;
    FakeGraph graph;
    FakeClock clock;
    FakeAllocator allocator;
    FakeAllocator secondAllocator;
    FakePeerPin upstream{PINDIR_OUTPUT};
    FakePeerPin secondUpstream{PINDIR_OUTPUT};
    TestFilter filter{&owner};
};

} // namespace testkit
