// The writer's face towards the filter graph: IBaseFilter (with IMediaFilter and IPersist)
// of the writer, and IAMFilterMiscFlags, which says it renders its stream; one input pin,
// state changes that finish the output on every stop, and the graph's event sink through
// which EC_COMPLETE reaches the application.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "baseclasses/Streams.h"
#include "core/WavWriterCore.h"
#include "WavWriterInterfaces.h"

class CWavWriterInputPin;

class CWavWriterFilter : public CBaseFilter, public IAMFilterMiscFlags, public CRangeEndHandler {
public:
    // owner: the writer object's controlling IUnknown, which answers every interface
    // request and carries every reference. The writer's lock becomes the filter's state lock.
    CWavWriterFilter(LPUNKNOWN owner, CWavWriterCore *writer);
    ~CWavWriterFilter() override;

    // The pin the filter reports; the writer object creates it after the filter and owns it.
    void AttachPin(CWavWriterInputPin *inputPin);

    // IUnknown: the owner's, as for the base class's interfaces.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override { return CBaseFilter::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return CBaseFilter::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CBaseFilter::Release(); }
    // IAMFilterMiscFlags, then the base class's interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IAMFilterMiscFlags: AM_FILTER_MISC_FLAGS_IS_RENDERER. The graph counts the writer among
    // the filters whose end of stream it waits for (EC_COMPLETE).
    STDMETHODIMP_(ULONG) GetMiscFlags() override;

    int GetPinCount() override;
    CBasePin *GetPin(int index) override;

    // Stop finishes the output and ends the run (the core's FinishRun) first, then lets the
    // base class make the pin inactive.
    STDMETHODIMP Stop() override;
    // From stopped, a run begins (the core's BeginRun).
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;

    // The range has ended and the output is finished: the pin's completion, EC_COMPLETE into
    // the graph once per run.
    void OnRangeEnd() override;

private:
    CWavWriterCore *const writer;
    CWavWriterInputPin *pin = nullptr;
};
