/*
 * Keeps a list of filters for a test, passes state changes on to them and stores the events they
 * send. AddFilter and RemoveFilter maintain the list, which holds one reference per entry; Pause,
 * Run and Stop walk it backwards. Notify may come from another thread: it appends to the events
 * under eventLock and signals eventCame, on which WaitForEvent sleeps. The filter list has no
 * lock, so calls that use it must not overlap.
 */
#include "TestGraph.h"

#include <algorithm>

namespace {

// Takes no lock itself: Count and WaitForEvent call it with eventLock held, and a std::mutex must
// not be locked twice by one thread.
size_t CountOf(const std::vector<CTestGraph::Event> &events, LONG code)
{
    return static_cast<size_t>(
        std::count_if(events.begin(), events.end(),
                      [code](const CTestGraph::Event &e) { return e.code == code; }));
}

} // namespace

CTestGraph::~CTestGraph()
{
    // RemoveFilter erases one entry a round, which ends the loop. The pointer is passed by value,
    // so it outlives the erased entry.
    while (!filters.empty())
        RemoveFilter(filters.back().filter);
}

std::vector<CTestGraph::Event> CTestGraph::Events() const
{
    std::lock_guard<std::mutex> lock(eventLock);
    return events;
}

size_t CTestGraph::Count(LONG code) const
{
    std::lock_guard<std::mutex> lock(eventLock);
    return CountOf(events, code);
}

bool CTestGraph::WaitForEvent(LONG code, size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(eventLock);
    // The condition is tested before the first sleep, so events that came earlier count too. They
    // stay stored: after one EC_COMPLETE, a second wait for one returns at once unless ClearEvents
    // ran between.
    return eventCame.wait_for(lock, timeout, [&] { return CountOf(events, code) >= count; });
}

void CTestGraph::ClearEvents()
{
    std::lock_guard<std::mutex> lock(eventLock);
    events.clear();
}

HRESULT CTestGraph::Pause()
{
    // Last added, first paused: with the source added before the writer, the writer is ready
    // before the source can deliver. A failure ends the walk and leaves the filters already paused
    // as they are.
    for (auto member = filters.rbegin(); member != filters.rend(); ++member) {
        HRESULT hr = member->filter->Pause();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CTestGraph::Run(REFERENCE_TIME start)
{
    for (auto member = filters.rbegin(); member != filters.rend(); ++member) {
        HRESULT hr = member->filter->Run(start);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CTestGraph::Stop()
{
    // Unlike Pause and Run, a failure does not end the walk, so the remaining filters are still
    // stopped; the first failure is the one returned.
    HRESULT first = S_OK;
    for (auto member = filters.rbegin(); member != filters.rend(); ++member) {
        HRESULT hr = member->filter->Stop();
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    }
    return first;
}

STDMETHODIMP CTestGraph::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IFilterGraph)
        *ppv = static_cast<IFilterGraph *>(this);
    else if (riid == IID_IMediaEventSink)
        *ppv = static_cast<IMediaEventSink *>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CTestGraph::AddRef() { return static_cast<ULONG>(++refCount); }

// Reaching zero deletes nothing; the object's lifetime is its owner's affair.
STDMETHODIMP_(ULONG) CTestGraph::Release() { return static_cast<ULONG>(--refCount); }

STDMETHODIMP CTestGraph::AddFilter(IBaseFilter *filter, LPCWSTR name)
{
    if (!filter)
        return E_POINTER;
    // The filter joins before it is listed, so a refusal leaves neither an entry nor a reference
    // behind.
    HRESULT hr = filter->JoinFilterGraph(this, name);
    if (FAILED(hr))
        return hr;
    filter->AddRef();
    filters.push_back({filter, name ? name : L""});
    return S_OK;
}

STDMETHODIMP CTestGraph::RemoveFilter(IBaseFilter *filter)
{
    auto member = std::find_if(filters.begin(), filters.end(),
                               [filter](const Member &m) { return m.filter == filter; });
    if (member == filters.end())
        return VFW_E_NOT_FOUND;
    // After the erase only the list's former reference keeps the filter for the JoinFilterGraph
    // call, so Release comes last.
    filters.erase(member);
    filter->JoinFilterGraph(nullptr, nullptr);
    filter->Release();
    return S_OK;
}

STDMETHODIMP CTestGraph::EnumFilters(IEnumFilters **ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CTestGraph::FindFilterByName(LPCWSTR name, IBaseFilter **ppFilter)
{
    if (!name || !ppFilter)
        return E_POINTER;
    *ppFilter = nullptr;
    auto member = std::find_if(filters.begin(), filters.end(),
                               [name](const Member &m) { return m.name == name; });
    if (member == filters.end())
        return VFW_E_NOT_FOUND;
    *ppFilter = member->filter;
    member->filter->AddRef();
    return S_OK;
}

STDMETHODIMP CTestGraph::ConnectDirect(IPin *out, IPin *in, const AM_MEDIA_TYPE *pmt)
{
    if (!out || !in)
        return E_POINTER;
    return out->Connect(in, pmt);
}

STDMETHODIMP CTestGraph::Reconnect(IPin *) { return E_NOTIMPL; }

STDMETHODIMP CTestGraph::Disconnect(IPin *pin)
{
    if (!pin)
        return E_POINTER;
    return pin->Disconnect();
}

STDMETHODIMP CTestGraph::SetDefaultSyncSource() { return E_NOTIMPL; }

STDMETHODIMP CTestGraph::Notify(LONG code, LONG_PTR param1, LONG_PTR param2)
{
    {
        std::lock_guard<std::mutex> lock(eventLock);
        events.push_back({code, param1, param2});
    }
    // Signalled after the lock is released, so a woken waiter does not run straight into a held
    // mutex.
    eventCame.notify_all();
    return notifyResult;
}
