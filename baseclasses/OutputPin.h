// Output pins: CBaseOutputPin adds to CBasePin what an output pin decides at a connection, the
// allocator of the samples it delivers, through the input pin's IMemInputPin, and the calls
// of delivery. A derived pin says how large and how many its buffers are (DecideBufferSize).
#pragma once

#include <windows.h>
#include <dshow.h>

#include "baseclasses/BasePin.h"
#include "owners/ComPtr.h"

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(LPCTSTR objectName, CBaseFilter *filter, CCritSec *lock, HRESULT *phr,
                   LPCWSTR pinName);

    // The input pin's IMemInputPin and the allocator DecideAllocator chose with it; a failure
    // undoes the connection (CBasePin).
    HRESULT CompleteConnect(IPin *receivePin) override;
    // Releases the allocator and the input pin's IMemInputPin.
    HRESULT BreakConnect() override;
    // The filter pauses: commits the allocator (VFW_E_NO_ALLOCATOR without one).
    HRESULT Active() override;
    // The filter stops: decommits the allocator, which also ends a GetDeliveryBuffer waiting.
    HRESULT Inactive() override;

    // The allocator, as an output pin decides it: the input pin's requirements (none stated:
    // zero, with an alignment of 1), its allocator, sized by DecideBufferSize and handed back
    // with NotifyAllocator; when any of these fails, a standard allocator of the pin's own
    // (InitAllocator) the same way. *ppAlloc with a reference, or null with the failure.
    virtual HRESULT DecideAllocator(IMemInputPin *pin, IMemAllocator **ppAlloc);
    // Sets the allocator's properties (SetProperties), given the input pin's requirements.
    virtual HRESULT DecideBufferSize(IMemAllocator *allocator, ALLOCATOR_PROPERTIES *request) = 0;
    // A standard memory allocator of the pin's own.
    virtual HRESULT InitAllocator(IMemAllocator **ppAlloc);

    // The streaming calls, while connected: a sample of the allocator, its delivery to the
    // input pin, the end of the stream (VFW_E_NOT_CONNECTED while not connected).
    HRESULT GetDeliveryBuffer(IMediaSample **sample, REFERENCE_TIME *start, REFERENCE_TIME *stop, DWORD flags);
    HRESULT Deliver(IMediaSample *sample);
    HRESULT DeliverEndOfStream();

    // Calls that travel downstream only: an output pin is never asked.
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
    // Quality messages from downstream: accepted, the pin does not adapt.
    STDMETHODIMP Notify(IBaseFilter *sender, Quality q) override;

protected:
    // Set at the connection and released when it ends; the streaming thread reads them
    // without a lock, as it runs only while the filter is active.
    ComPtr<IMemAllocator> m_pAllocator;
    ComPtr<IMemInputPin> m_pInputPin;
};
