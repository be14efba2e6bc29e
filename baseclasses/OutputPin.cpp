#include "baseclasses/OutputPin.h"

#include <utility>

#include "baseclasses/MemAllocator.h"

CBaseOutputPin::CBaseOutputPin(LPCTSTR objectName, CBaseFilter *filter, CCritSec *lock, HRESULT *phr,
                               LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, phr, pinName, PINDIR_OUTPUT)
{
}

HRESULT CBaseOutputPin::CompleteConnect(IPin *receivePin)
{
    ComPtr<IMemInputPin> input;
    HRESULT hr = receivePin->QueryInterface(IID_IMemInputPin, input.PutVoid());
    if (FAILED(hr))
        return hr;
    ComPtr<IMemAllocator> allocator;
    hr = DecideAllocator(input.Get(), allocator.Put());
    if (FAILED(hr))
        return hr;
    m_pInputPin = std::move(input);
    m_pAllocator = std::move(allocator);
    return CBasePin::CompleteConnect(receivePin);
}

HRESULT CBaseOutputPin::BreakConnect()
{
    m_pAllocator.Reset();
    m_pInputPin.Reset();
    return CBasePin::BreakConnect();
}

HRESULT CBaseOutputPin::Active()
{
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    const HRESULT hr = m_pAllocator->Commit();
    if (FAILED(hr))
        return hr;
    return CBasePin::Active();
}

HRESULT CBaseOutputPin::Inactive()
{
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    const HRESULT hr = m_pAllocator->Decommit();
    if (FAILED(hr))
        return hr;
    return CBasePin::Inactive();
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin *pin, IMemAllocator **ppAlloc)
{
    if (!pin || !ppAlloc)
        return E_POINTER;
    *ppAlloc = nullptr;
    ALLOCATOR_PROPERTIES needs{};
    if (FAILED(pin->GetAllocatorRequirements(&needs)))
        needs = ALLOCATOR_PROPERTIES{};
    if (needs.cbAlign == 0)
        needs.cbAlign = 1;
    // The input pin's allocator first, then one of the pin's own.
    HRESULT hr = S_OK;
    for (const bool own : {false, true}) {
        ComPtr<IMemAllocator> allocator;
        hr = own ? InitAllocator(allocator.Put()) : pin->GetAllocator(allocator.Put());
        if (SUCCEEDED(hr) && !allocator)
            hr = E_POINTER;
        if (SUCCEEDED(hr)) {
            ALLOCATOR_PROPERTIES request = needs;
            hr = DecideBufferSize(allocator.Get(), &request);
        }
        if (SUCCEEDED(hr))
            hr = pin->NotifyAllocator(allocator.Get(), FALSE);
        if (SUCCEEDED(hr)) {
            *ppAlloc = allocator.Detach();
            return S_OK;
        }
    }
    return hr;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator **ppAlloc) { return CreateMemoryAllocator(ppAlloc); }

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample **sample, REFERENCE_TIME *start, REFERENCE_TIME *stop,
                                          DWORD flags)
{
    if (!m_pAllocator)
        return VFW_E_NOT_CONNECTED;
    return m_pAllocator->GetBuffer(sample, start, stop, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample *sample)
{
    if (!m_pInputPin)
        return VFW_E_NOT_CONNECTED;
    return m_pInputPin->Receive(sample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->EndOfStream();
}

STDMETHODIMP CBaseOutputPin::Notify(IBaseFilter *, Quality) { return S_OK; }
