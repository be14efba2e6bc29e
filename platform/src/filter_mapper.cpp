// The stand-in's filter mapper: one object class, created for CLSID_FilterMapper2 and for
// CLSID_FilterMapper alike, that offers both IFilterMapper2 and IFilterMapper over one table
// of registered filters for the whole process. Registering a filter again replaces its
// registration; unregistering one that is not registered answers
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), as the platform's mapper does.
#include <windows.h>
#include <dshow.h>

#include "filter_mapper_class.h"
#include "standin/faults.h"
#include "standin/filter_mapper_state.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

extern "C" const CLSID CLSID_FilterMapper = {0xE436EBB2, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
extern "C" const CLSID CLSID_FilterMapper2 = {0xCDA42200, 0xBD88, 0x11D0, {0xBD, 0x4E, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
extern "C" const IID IID_IFilterMapper = {0x56A868A3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
extern "C" const IID IID_IFilterMapper2 = {0xB79BB0B0, 0x33C1, 0x11D1, {0xAB, 0xE1, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};

namespace {

using standin::Call;
using standin::RegisteredFilter;
using standin::RegisteredPin;
using standin::RegisteredPinType;

// ERROR_FILE_NOT_FOUND is 2, so this is 0x80070002, a failure code that callers can test with
// FAILED.
constexpr HRESULT notRegistered = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Guards the table and both availability flags. It is not recursive, and FindFilter, FindPin,
// Unregister and Replace do not take it, so their callers must already hold it.
std::mutex mapperLock;
std::vector<RegisteredFilter> filters;
// Read only when an object is created: clearing a flag turns new requests away but leaves existing
// mapper objects working.
bool mapper2Available = true;
bool mapperAvailable = true;

// The iterator points into the shared table, so it must be used before the lock is released or the
// table changes.
std::vector<RegisteredFilter>::iterator FindFilter(REFCLSID clsid)
{
    return std::find_if(filters.begin(), filters.end(),
                        [&](const RegisteredFilter &filter) { return filter.clsid == clsid; });
}

// Takes the first pin whose name matches exactly, case included. The name must not be null, and
// the pointer lasts only until the filter's pin list changes.
RegisteredPin *FindPin(RegisteredFilter &filter, LPCWSTR name)
{
    for (RegisteredPin &pin : filter.pins) {
        if (pin.name == name)
            return &pin;
    }
    return nullptr;
}

// A std::wstring cannot be built from a null pointer, so a missing text is stored as an empty one
// and the two can no longer be told apart.
std::wstring TextOf(LPCWSTR text) { return text ? text : L""; }

HRESULT Unregister(REFCLSID clsid)
{
    auto found = FindFilter(clsid);
    if (found == filters.end())
        return notRegistered;
    filters.erase(found);
    return S_OK;
}

// The whole entry is exchanged, pins included, but it keeps its position in the table. A filter
// with two pins that is registered again without pins ends up with none.
void Replace(RegisteredFilter filter)
{
    auto found = FindFilter(filter.clsid);
    if (found == filters.end())
        filters.push_back(std::move(filter));
    else
        *found = std::move(filter);
}

class FilterMapper final : public IFilterMapper2, public IFilterMapper {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // Both bases bring their own IUnknown, so one must be chosen. Answering through
        // IFilterMapper2 every time gives the object a single identity, whichever interface is
        // asked.
        if (riid == IID_IUnknown || riid == IID_IFilterMapper2)
            *ppv = static_cast<IFilterMapper2 *>(this);
        else if (riid == IID_IFilterMapper)
            *ppv = static_cast<IFilterMapper *>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // This one override serves both interfaces, so references taken through either share a count.
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The result is kept in a local because the member is gone after the delete.
        ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    // IFilterMapper2
    STDMETHODIMP CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return E_NOTIMPL; }

    // The category and instance arguments are ignored: the filter's single entry goes, whatever
    // category is named.
    STDMETHODIMP UnregisterFilter(const CLSID *, LPCOLESTR, REFCLSID filter) override
    {
        std::lock_guard<std::mutex> hold(mapperLock);
        if (HRESULT failure = standin::CountCall(Call::MapperUnregisterFilter).error)
            return failure;
        return Unregister(filter);
    }

    STDMETHODIMP RegisterFilter(REFCLSID clsid, LPCWSTR name, IMoniker **moniker, const CLSID *,
                                LPCOLESTR, const REGFILTER2 *data) override
    {
        // No monikers here: a caller that wants one is not served.
        if (moniker)
            return E_NOTIMPL;
        // Version 1 is the layout that carries rgPins, the only one read below. A null rgPins is
        // accepted when cPins is 0. Refused arguments return before CountCall, so they are not
        // counted as calls.
        if (!name || !data || data->dwVersion != 1 || (data->cPins && !data->rgPins))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(mapperLock);
        // A planned failure returns before anything is built, leaving an earlier registration of
        // the filter as it was.
        if (HRESULT failure = standin::CountCall(Call::MapperRegisterFilter).error)
            return failure;
        // The entry is built aside and reaches the table only through Replace, so a half-filled
        // filter is never stored.
        RegisteredFilter filter{clsid, name, data->dwMerit, {}};
        for (ULONG p = 0; p < data->cPins; ++p) {
            const REGFILTERPINS &pin = data->rgPins[p];
            // Texts and identifiers are copied because the structures belong to the caller. A null
            // filter pointer is stored as CLSID_NULL.
            RegisteredPin registered{TextOf(pin.strName), pin.bRendered, pin.bOutput, pin.bZero, pin.bMany,
                                     pin.clsConnectsToFilter ? *pin.clsConnectsToFilter : CLSID_NULL,
                                     TextOf(pin.strConnectsToPin), {}};
            for (UINT t = 0; t < pin.nMediaTypes; ++t) {
                const REGPINTYPES &type = pin.lpMediaType[t];
                registered.types.push_back(RegisteredPinType{type.clsMajorType ? *type.clsMajorType : GUID_NULL,
                                                             type.clsMinorType ? *type.clsMinorType : GUID_NULL});
            }
            filter.pins.push_back(std::move(registered));
        }
        Replace(std::move(filter));
        return S_OK;
    }

    STDMETHODIMP EnumMatchingFilters(IEnumMoniker **, DWORD, BOOL, DWORD, BOOL, DWORD, const GUID *,
                                     const REGPINMEDIUM *, const CLSID *, BOOL, BOOL, DWORD, const GUID *,
                                     const REGPINMEDIUM *, const CLSID *) override
    {
        return E_NOTIMPL;
    }

    // IFilterMapper
    STDMETHODIMP RegisterFilter(CLSID clsid, LPCWSTR name, DWORD merit) override
    {
        // A null name gives E_POINTER here, whereas the IFilterMapper2 overload answers
        // E_INVALIDARG.
        if (!name)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(mapperLock);
        if (HRESULT failure = standin::CountCall(Call::MapperRegisterFilter).error)
            return failure;
        // The entry starts without pins. Through this interface a filter is built in order:
        // RegisterFilter, RegisterPin, then RegisterPinType. Repeating the first step discards
        // what the later ones added.
        Replace(RegisteredFilter{clsid, name, merit, {}});
        return S_OK;
    }

    STDMETHODIMP RegisterFilterInstance(CLSID, LPCWSTR, CLSID *) override { return E_NOTIMPL; }

    STDMETHODIMP RegisterPin(CLSID clsid, LPCWSTR name, BOOL rendered, BOOL output, BOOL zero, BOOL many,
                             CLSID connectsToFilter, LPCWSTR connectsToPin) override
    {
        if (!name)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(mapperLock);
        if (HRESULT failure = standin::CountCall(Call::MapperRegisterPin).error)
            return failure;
        auto filter = FindFilter(clsid);
        if (filter == filters.end())
            return notRegistered;
        // The new pin has no media types, so registering a pin again under the same name also
        // drops those added by RegisterPinType.
        RegisteredPin pin{name, rendered, output, zero, many, connectsToFilter, TextOf(connectsToPin), {}};
        if (RegisteredPin *existing = FindPin(*filter, name))
            *existing = std::move(pin);
        else
            filter->pins.push_back(std::move(pin));
        return S_OK;
    }

    STDMETHODIMP RegisterPinType(CLSID clsid, LPCWSTR pinName, CLSID major, CLSID minor) override
    {
        if (!pinName)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(mapperLock);
        if (HRESULT failure = standin::CountCall(Call::MapperRegisterPinType).error)
            return failure;
        auto filter = FindFilter(clsid);
        // The end iterator must not be dereferenced, so the pin is looked up only when the filter
        // exists. An unknown filter and an unknown pin get the same answer.
        RegisteredPin *pin = filter == filters.end() ? nullptr : FindPin(*filter, pinName);
        if (!pin)
            return notRegistered;
        // Types are appended without a search for duplicates: the same pair registered twice is
        // stored twice.
        pin->types.push_back(RegisteredPinType{major, minor});
        return S_OK;
    }

    STDMETHODIMP UnregisterFilter(CLSID clsid) override
    {
        std::lock_guard<std::mutex> hold(mapperLock);
        if (HRESULT failure = standin::CountCall(Call::MapperUnregisterFilter).error)
            return failure;
        return Unregister(clsid);
    }

    STDMETHODIMP UnregisterFilterInstance(CLSID) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterPin(CLSID, LPCWSTR) override { return E_NOTIMPL; }

    STDMETHODIMP EnumMatchingFilters(IEnumRegFilters **, DWORD, BOOL, CLSID, CLSID, BOOL, BOOL, CLSID,
                                     CLSID) override
    {
        return E_NOTIMPL;
    }

private:
    // Private, so that an object can only be destroyed by its own Release.
    ~FilterMapper() = default;

    // Starts at zero; CreateFilterMapper takes the first reference.
    std::atomic<ULONG> references{0};
};

}  // namespace

namespace standin {

// Either class yields the same kind of object; the identifier only decides which availability flag
// applies.
bool IsFilterMapperClass(REFCLSID clsid) { return clsid == CLSID_FilterMapper2 || clsid == CLSID_FilterMapper; }

HRESULT CreateFilterMapper(REFCLSID clsid, REFIID riid, void **ppv)
{
    {
        std::lock_guard<std::mutex> hold(mapperLock);
        // Any identifier other than CLSID_FilterMapper2 falls to the second flag, so callers
        // should check IsFilterMapperClass first.
        if (!(clsid == CLSID_FilterMapper2 ? mapper2Available : mapperAvailable))
            return REGDB_E_CLASSNOTREG;
    }
    auto *mapper = new (std::nothrow) FilterMapper;
    if (!mapper)
        return E_OUTOFMEMORY;
    IFilterMapper2 *unknown = mapper;
    // A temporary reference keeps the object alive during the query. On success the count runs 1,
    // 2, 1 and the caller owns the last one; if riid is not supported it runs 1, 0 and Release
    // deletes the object.
    unknown->AddRef();
    HRESULT hr = unknown->QueryInterface(riid, ppv);
    unknown->Release();
    return hr;
}

std::vector<RegisteredFilter> RegisteredFilters()
{
    std::lock_guard<std::mutex> hold(mapperLock);
    // The copy is made before the lock is released, so the caller can read it while other threads
    // register filters.
    return filters;
}

void ResetFilterMapper()
{
    std::lock_guard<std::mutex> hold(mapperLock);
    // The state lives outside the mapper objects, so those still held stay usable and see an empty
    // table.
    filters.clear();
    mapper2Available = mapperAvailable = true;
}

void SetFilterMapperAvailable(REFCLSID mapperClass, bool available)
{
    std::lock_guard<std::mutex> hold(mapperLock);
    (mapperClass == CLSID_FilterMapper2 ? mapper2Available : mapperAvailable) = available;
}

}  // namespace standin
