#include "baseclasses/Enumerators.h"

#include <limits>
#include <new>

#include "baseclasses/BaseFilter.h"
#include "baseclasses/BasePin.h"

namespace {

// IEnumXxx::Next: fetched may be null only when a single item is asked for.
HRESULT CheckNextArguments(void *items, ULONG count, ULONG *fetched)
{
    if (!items)
        return E_POINTER;
    // For a single item S_OK or S_FALSE already tells whether it came; for more, the caller could
    // not know how many array entries were filled.
    if (!fetched && count != 1)
        return E_INVALIDARG;
    if (fetched)
        *fetched = 0;
    return S_OK;
}

} // namespace

CEnumPins::CEnumPins(CBaseFilter *enumerated, const CEnumPins *other) : position(other ? other->position : 0)
{
    filter.Share(enumerated);
}

CEnumPins::~CEnumPins() = default;

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IEnumPins || riid == IID_IUnknown)
        return GetInterface(this, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef() { return static_cast<ULONG>(++refCount); }

STDMETHODIMP_(ULONG) CEnumPins::Release()
{
    // Kept in a local because the members are gone once the object is deleted.
    LONG count = --refCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP CEnumPins::Next(ULONG count, IPin **pins, ULONG *fetched)
{
    HRESULT hr = CheckNextArguments(pins, count, fetched);
    if (FAILED(hr))
        return hr;
    ULONG got = 0;
    // With 3 pins and the position at 2, a request for 2 hands out the last pin, reports 1 fetched
    // and returns S_FALSE, leaving the position at 3. The pin count is read again on each turn.
    while (got < count && position < filter->GetPinCount()) {
        CBasePin *pin = filter->GetPin(position);
        if (!pin)
            break;
        ++position;
        pins[got] = pin;
        pin->AddRef();
        ++got;
    }
    if (fetched)
        *fetched = got;
    return got == count ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG count)
{
    // Past the end the position stays where it was, as the platform's enumerators keep it.
    const int left = filter->GetPinCount() - position;
    // The negative case, possible when the filter now reports fewer pins, has to be tested before
    // the cast, which would turn -1 into 4294967295 and let every count through. With 3 pins and
    // the position at 1, Skip(2) moves to 3, while Skip(3) returns S_FALSE and stays at 1.
    if (left < 0 || count > static_cast<ULONG>(left))
        return S_FALSE;
    position += static_cast<int>(count);
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset()
{
    position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins **ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    // The copy takes over the present position and moves on its own from then on.
    auto *copy = new (std::nothrow) CEnumPins(filter.Get(), this);
    if (!copy)
        return E_OUTOFMEMORY;
    return GetInterface(copy, reinterpret_cast<void **>(ppEnum));
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin *enumerated, const CEnumMediaTypes *other)
    : position(other ? other->position : 0)
{
    pin.Share(enumerated);
}

CEnumMediaTypes::~CEnumMediaTypes() = default;

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IEnumMediaTypes || riid == IID_IUnknown)
        return GetInterface(this, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef() { return static_cast<ULONG>(++refCount); }

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release()
{
    LONG count = --refCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE **types, ULONG *fetched)
{
    HRESULT hr = CheckNextArguments(types, count, fetched);
    if (FAILED(hr))
        return hr;
    ULONG got = 0;
    while (got < count) {
        CMediaType type;
        // Compared with S_OK and not tested with SUCCEEDED, because a pin may report the end of
        // its list with a success code such as VFW_S_NO_MORE_ITEMS.
        if (pin->GetMediaType(position, &type) != S_OK)
            break;
        auto *handed = static_cast<AM_MEDIA_TYPE *>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        if (!handed)
            break;
        // Moved only once the structure is allocated, so a type that could not be handed out is
        // offered again by the next call.
        ++position;
        // The format block and pUnk move to the handed-out structure.
        *handed = type;
        // Cleared before type goes out of scope at the end of this turn, so that the format block
        // and pUnk have one owner. The caller frees them with the structure, as
        // CBasePin::TryMediaTypes does through DeleteMediaType.
        type.pbFormat = nullptr;
        type.cbFormat = 0;
        type.pUnk = nullptr;
        types[got++] = handed;
    }
    if (fetched)
        *fetched = got;
    return got == count ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG count)
{
    // Past the end the position stays where it was, as the platform's enumerators keep it:
    // only the last type skipped needs to exist.
    if (count == 0)
        return S_OK;
    // Index of the last type skipped: position 2 and count 3 give 4, and the position becomes 5 if
    // that type exists. The sum is made in 64 bits because position 2 and count 4294967295 would
    // wrap to 0 in 32 bits and pass the range test.
    const ULONGLONG last = ULONGLONG(position) + count - 1;
    if (last > ULONGLONG(std::numeric_limits<int>::max()))
        return S_FALSE;
    CMediaType type;
    if (pin->GetMediaType(static_cast<int>(last), &type) != S_OK)
        return S_FALSE;
    position = static_cast<int>(last) + 1;
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset()
{
    position = 0;
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes **ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    auto *copy = new (std::nothrow) CEnumMediaTypes(pin.Get(), this);
    if (!copy)
        return E_OUTOFMEMORY;
    return GetInterface(copy, reinterpret_cast<void **>(ppEnum));
}
