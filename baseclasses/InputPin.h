// Input pins: CBaseInputPin adds IMemInputPin to CBasePin (the allocator, the streaming test,
// flushing), and CRenderedInputPin, the input pin of a renderer, raises EC_COMPLETE once for
// each end of stream that arrives while the filter runs (or when it runs afterwards).
#pragma once

#include <atomic>

#include <windows.h>
#include <dshow.h>

#include "baseclasses/BasePin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(LPCTSTR objectName, CBaseFilter *filter, CCritSec *lock, HRESULT *phr,
                  LPCWSTR pinName);
    ~CBaseInputPin() override;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IMemInputPin, then CBasePin's answer.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IMemInputPin
    // The allocator in use; the standard memory allocator is created at the first request.
    STDMETHODIMP GetAllocator(IMemAllocator **ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator *allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES *props) override;
    // The checks every sample must pass: E_POINTER without one, then CheckStreaming.
    STDMETHODIMP Receive(IMediaSample *sample) override;
    // Receive for each sample in order until a result other than S_OK, which is returned.
    STDMETHODIMP ReceiveMultiple(IMediaSample **samples, LONG count, LONG *processed) override;
    // S_OK (may block) unless every connected output pin of the filter delivers to an input
    // pin that does not block; with no connected output pin, S_OK.
    STDMETHODIMP ReceiveCanBlock() override;

    // IPin
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // IQualityControl
    STDMETHODIMP Notify(IBaseFilter *sender, Quality q) override;

    // Decommits and releases the allocator.
    HRESULT BreakConnect() override;
    // VFW_E_NO_ALLOCATOR without an allocator; otherwise ends flushing and decommits it.
    HRESULT Inactive() override;

    // S_OK if a sample may be processed now: VFW_E_WRONG_STATE while stopped, S_FALSE while
    // flushing, VFW_E_RUNTIME_ERROR after a streaming error.
    virtual HRESULT CheckStreaming();

    BOOL IsFlushing() const { return m_bFlushing; }
    BOOL IsReadOnly() const { return m_bReadOnly; }

protected:
    ComPtr<IMemAllocator> m_pAllocator;
    BOOL m_bReadOnly = FALSE;
    // Written under the pin's lock; read by the streaming thread without it.
    std::atomic<BOOL> m_bFlushing{FALSE};
};

class CRenderedInputPin : public CBaseInputPin {
public:
    CRenderedInputPin(LPCTSTR objectName, CBaseFilter *filter, CCritSec *lock, HRESULT *phr,
                      LPCWSTR pinName);

    // Records the end of stream; raises EC_COMPLETE at once while running. Takes the
    // filter's state lock for a moment to read the state (see the definition).
    STDMETHODIMP EndOfStream() override;
    // Forgets the end of stream, so a new one completes again.
    STDMETHODIMP EndFlush() override;

    // A new run from stopped starts without a pending end of stream.
    HRESULT Active() override;
    // Raises EC_COMPLETE for an end of stream that arrived before running.
    HRESULT Run(REFERENCE_TIME start) override;

protected:
    // EC_COMPLETE through the filter, once per end of stream.
    void DoCompleteHandling();

    std::atomic<BOOL> m_bAtEndOfStream{FALSE};
    std::atomic<BOOL> m_bCompleteNotified{FALSE};
};
