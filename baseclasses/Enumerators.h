// The enumerators a filter and a pin hand out: CEnumPins over the filter's GetPinCount and
// GetPin, CEnumMediaTypes over the pin's GetMediaType. Each has a reference count of its own
// and holds a reference on what it enumerates.
#pragma once

#include <atomic>

#include <windows.h>
#include <dshow.h>

#include "owners/ComPtr.h"

class CBaseFilter;
class CBasePin;

class CEnumPins : public IEnumPins {
public:
    // Starts where other stands, or at the first pin without one.
    CEnumPins(CBaseFilter *filter, const CEnumPins *other);
    virtual ~CEnumPins();
    CEnumPins(const CEnumPins &) = delete;
    CEnumPins &operator=(const CEnumPins &) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // The next pins, each with a reference; S_FALSE when fewer than asked remained.
    STDMETHODIMP Next(ULONG count, IPin **pins, ULONG *fetched) override;
    // S_FALSE, the position unchanged, when fewer than count remain.
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins **ppEnum) override;

private:
    ComPtr<CBaseFilter> filter;
    int position = 0;
    std::atomic<LONG> refCount{0};
};

class CEnumMediaTypes : public IEnumMediaTypes {
public:
    CEnumMediaTypes(CBasePin *pin, const CEnumMediaTypes *other);
    virtual ~CEnumMediaTypes();
    CEnumMediaTypes(const CEnumMediaTypes &) = delete;
    CEnumMediaTypes &operator=(const CEnumMediaTypes &) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // The next types, each a CoTaskMemAlloc copy for DeleteMediaType; S_FALSE when fewer than
    // asked remained.
    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE **types, ULONG *fetched) override;
    // S_FALSE, the position unchanged, when fewer than count remain.
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes **ppEnum) override;

private:
    ComPtr<CBasePin> pin;
    int position = 0;
    std::atomic<LONG> refCount{0};
};
