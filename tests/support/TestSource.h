// A test-side upstream filter, CTestSource, with one output pin "Output" that feeds an input
// pin as a DirectShow output pin does, through the input pin's IPin and IMemInputPin only:
//
//   CTestSource source;
//   source.Connect(inputPin, WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16));
//   source.Pause();                                 // after the input pin's filter: commits
//   DeliveryResult sent = source.Deliver({StreamBytes(0, 70560), 7056, true});
//   source.Stop();  source.Disconnect();            // after the input pin's filter's Stop
//
// The filter holds its states and its lifetime; the pin makes the connection and negotiates
// the allocator (TestOutputPin.h), the streamer delivers (TestDelivery.h), and the pin's
// seeking interfaces record what they are asked (TestSeeking.h).
// Pause from stopped commits the allocator; Stop ends a delivery and decommits it. The input
// pin decommits the allocator too when its filter stops, so a new run needs the source
// stopped and paused again (CTestGraph does both, downstream first).
//
// The source lives where the test puts it (usually the stack) and counts the references that
// others hold on it without ever deleting itself; its destructor ends a delivery, disconnects
// both sides of a connection still made (the input pin's filter must be stopped by then) and
// fails the test if references are still held. While connected it holds the input pin, which
// keeps a reference-counted filter alive; a filter that lives on the stack must be declared
// before the source, so that the source goes first.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include <dshow.h>
#include <mmreg.h>

#include "tests/support/TestDelivery.h"
#include "tests/support/TestMedia.h"
#include "tests/support/TestOutputPin.h"

class CTestSource : public IBaseFilter {
public:
    CTestSource() = default;
    ~CTestSource();
    CTestSource(const CTestSource &) = delete;
    CTestSource &operator=(const CTestSource &) = delete;

    // The output pin, without a reference.
    IPin *OutputPin() { return &pin; }
    // References that others hold on the filter and its pin.
    LONG References() const { return refCount.load(); }

    // Connects the output pin to input with the type (TestOutputPin.h).
    HRESULT Connect(IPin *input, const WAVEFORMATEX &format);
    HRESULT Connect(IPin *input, TestMediaType type);
    // Disconnects both sides: the input pin, then the output pin.
    HRESULT Disconnect();
    // The properties the allocator granted at the last connection.
    ALLOCATOR_PROPERTIES AllocatorProperties() const { return pin.Granted(); }

    // Streaming (TestDelivery.h); the source must be connected and paused or running.
    void StartDelivery(Delivery delivery) { streamer.Start(std::move(delivery)); }
    DeliveryResult WaitForDelivery() { return streamer.Wait(); }
    DeliveryResult Deliver(Delivery delivery);
    // Ends a delivery after its current sample.
    DeliveryResult StopDelivery() { return streamer.Stop(); }

    // Calls on the input pin, from the caller's thread.
    HRESULT EndOfStream();
    HRESULT BeginFlush();
    HRESULT EndFlush();
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // The seeking interfaces of the output pin (TestSeeking.h).
    void SetOffersSeeking(bool offers) { pin.Seeking().SetOffered(offers); }
    void SetSeekingResult(HRESULT result) { pin.Seeking().SetResult(result); }
    // One line per call: the method's name and its arguments, pointers as addresses.
    std::vector<std::string> SeekingCalls() const { return pin.Seeking().Calls(); }

    // IUnknown: IBaseFilter, IMediaFilter, IPersist.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IPersist: E_NOTIMPL.
    STDMETHODIMP GetClassID(CLSID *clsid) override;
    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD milliSecsTimeout, FILTER_STATE *state) override;
    // Accepted and not kept.
    STDMETHODIMP SetSyncSource(IReferenceClock *clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock **clock) override;
    // IBaseFilter: no pin enumeration (E_NOTIMPL); FindPin knows "Output".
    STDMETHODIMP EnumPins(IEnumPins **ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin **ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO *info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph *graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR *vendorInfo) override;

private:
    std::atomic<LONG> refCount{0};
    std::atomic<FILTER_STATE> state{State_Stopped};
    IFilterGraph *graph = nullptr; // without a reference
    std::wstring name;
    CTestOutputPin pin{this};
    CTestStreamer streamer{pin};
};
