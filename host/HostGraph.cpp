/*
 * Holds the filters a host adds, passes state changes on to them and collects the events they
 * raise. The filter list has no lock and belongs to the host's thread, while the event list is
 * guarded by eventLock because Notify may come from other threads. Notify appends an event and
 * wakes WaitForEvents, which counts the whole record again. Events are not removed, so counts only
 * grow.
 */
#include "host/HostGraph.h"

#include <algorithm>
#include <utility>

namespace {

// The caller holds eventLock when it passes the graph's own list. An event counts once even if its
// code is listed twice.
size_t CountOf(const std::vector<CHostGraph::Event> &events, std::initializer_list<LONG> codes)
{
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [codes](const CHostGraph::Event &e) {
        return std::find(codes.begin(), codes.end(), e.code) != codes.end();
    }));
}

} // namespace

CHostGraph::~CHostGraph()
{
    // Each RemoveFilter call erases one member, which is what ends the loop.
    while (!filters.empty())
        RemoveFilter(filters.back().filter.Get());
}

std::vector<CHostGraph::Event> CHostGraph::Events() const
{
    // The copy is made under the lock, so the host can walk it while filters go on raising events.
    std::lock_guard<std::mutex> lock(eventLock);
    return events;
}

size_t CHostGraph::Count(LONG code) const
{
    std::lock_guard<std::mutex> lock(eventLock);
    return CountOf(events, {code});
}

bool CHostGraph::WaitForEvents(std::initializer_list<LONG> codes, size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(eventLock);
    // The condition is tested before any waiting, so earlier events count too. To wait for a
    // second EC_COMPLETE, ask for a count of 2. The lock is released during the wait, which lets
    // Notify in.
    return eventCame.wait_for(lock, timeout, [&] { return CountOf(events, codes) >= count; });
}

HRESULT CHostGraph::Pause()
{
    for (auto member = filters.rbegin(); member != filters.rend(); ++member) {
        const HRESULT hr = member->filter->Pause();
        // A failure leaves the filters already called in their new state. Success codes such as
        // S_FALSE, a pause still under way, pass and end as S_OK.
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CHostGraph::Run(REFERENCE_TIME start)
{
    for (auto member = filters.rbegin(); member != filters.rend(); ++member) {
        const HRESULT hr = member->filter->Run(start);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CHostGraph::Stop()
{
    HRESULT first = S_OK;
    for (auto member = filters.rbegin(); member != filters.rend(); ++member) {
        const HRESULT hr = member->filter->Stop();
        // Only the first failure is kept, and the loop goes on so that no filter is left running
        // because of another.
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    }
    return first;
}

STDMETHODIMP CHostGraph::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Both bases derive from IUnknown, so the cast must name one; using IFilterGraph each time
    // gives the object a single COM identity.
    if (riid == IID_IUnknown || riid == IID_IFilterGraph)
        *ppv = static_cast<IFilterGraph *>(this);
    else if (riid == IID_IMediaEventSink)
        *ppv = static_cast<IMediaEventSink *>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CHostGraph::AddRef() { return static_cast<ULONG>(++refCount); }

// Reaching 0 has no effect, since the host owns the graph's lifetime.
STDMETHODIMP_(ULONG) CHostGraph::Release() { return static_cast<ULONG>(--refCount); }

STDMETHODIMP CHostGraph::AddFilter(IBaseFilter *filter, LPCWSTR name)
{
    if (!filter)
        return E_POINTER;
    // The filter joins first, so one that refuses never enters the list.
    const HRESULT hr = filter->JoinFilterGraph(this, name);
    if (FAILED(hr))
        return hr;
    ComPtr<IBaseFilter> held;
    held.Share(filter);
    // A null name is stored as an empty one, because a wstring cannot be built from null.
    filters.push_back({std::move(held), name ? name : L""});
    return S_OK;
}

STDMETHODIMP CHostGraph::RemoveFilter(IBaseFilter *filter)
{
    auto member = std::find_if(filters.begin(), filters.end(),
                               [filter](const Member &m) { return m.filter.Get() == filter; });
    if (member == filters.end())
        return VFW_E_NOT_FOUND;
    // The graph's reference goes only after the filter has left it.
    const ComPtr<IBaseFilter> removed = std::move(member->filter);
    // The moved-from entry goes before the filter is called, so the list no longer shows it while
    // it leaves.
    filters.erase(member);
    removed->JoinFilterGraph(nullptr, nullptr);
    return S_OK;
}

STDMETHODIMP CHostGraph::EnumFilters(IEnumFilters **ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CHostGraph::FindFilterByName(LPCWSTR name, IBaseFilter **ppFilter)
{
    if (!name || !ppFilter)
        return E_POINTER;
    *ppFilter = nullptr;
    // The match is exact, including case; among equal names the filter added first wins.
    auto member = std::find_if(filters.begin(), filters.end(),
                               [name](const Member &m) { return m.name == name; });
    if (member == filters.end())
        return VFW_E_NOT_FOUND;
    *ppFilter = member->filter.Copy();
    return S_OK;
}

STDMETHODIMP CHostGraph::ConnectDirect(IPin *out, IPin *in, const AM_MEDIA_TYPE *pmt)
{
    if (!out || !in)
        return E_POINTER;
    return out->Connect(in, pmt);
}

STDMETHODIMP CHostGraph::Reconnect(IPin *) { return E_NOTIMPL; }

STDMETHODIMP CHostGraph::Disconnect(IPin *pin)
{
    if (!pin)
        return E_POINTER;
    return pin->Disconnect();
}

STDMETHODIMP CHostGraph::SetDefaultSyncSource() { return E_NOTIMPL; }

STDMETHODIMP CHostGraph::Notify(LONG code, LONG_PTR param1, LONG_PTR param2)
{
    {
        // The inner scope frees the lock before the wake-up, so a woken waiter can take it at
        // once.
        std::lock_guard<std::mutex> lock(eventLock);
        events.push_back({code, param1, param2});
    }
    // Waiters may be waiting for different codes, so all are woken and each tests its own
    // condition.
    eventCame.notify_all();
    return S_OK;
}
