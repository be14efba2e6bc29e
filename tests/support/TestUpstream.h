// A test-side upstream filter, CTestSource, with one output pin "Output" that feeds an input
// pin as a DirectShow output pin does, through the input pin's IPin and IMemInputPin only:
//
//   CTestSource source;
//   source.Connect(inputPin, WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16));
//   source.Pause();                                 // after the input pin's filter: commits
//   DeliveryResult sent = source.Deliver({StreamBytes(0, 70560), 7056, true});
//   source.Stop();  source.Disconnect();            // after the input pin's filter's Stop
//
// Connect: ReceiveConnection on the input pin with the media type, then the allocator: the
// input pin's GetAllocator, its GetAllocatorRequirements (taken into account when it answers),
// SetProperties with the request (by default 1 buffer of 176,400 bytes, what Wine's WAVE
// parser asks for 44.1 kHz 16-bit stereo), NotifyAllocator. A failed negotiation disconnects
// the input pin again and returns the failure.
// Pause from stopped commits the allocator; Stop ends a delivery and decommits it. The input
// pin decommits the allocator too when its filter stops, so a new run needs the source
// stopped and paused again (CTestGraph does both, downstream first).
// Deliver runs on a thread of the source's own: for each chunk GetBuffer (blocking), copy,
// SetActualDataLength, times from the byte position, Receive, Release. It stops at the first
// failure or the first Receive answer other than S_OK.
// The output pin offers IMediaSeeking and IMediaPosition (unless SetOffersSeeking(false)),
// whose every call is recorded with its arguments and answered with SeekingResult().
//
// The source lives where the test puts it (usually the stack) and counts the references that
// others hold on it without ever deleting itself; its destructor ends a delivery, disconnects
// both sides of a connection still made (the input pin's filter must be stopped by then) and
// fails the test if references are still held. While connected it holds the input pin, which
// keeps a reference-counted filter alive; a filter that lives on the stack must be declared
// before the source, so that the source goes first.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <dshow.h>
#include <mmreg.h>

#include "TestMedia.h"
#include "TestStream.h"

struct Delivery {
    std::vector<BYTE> data; // cut into samples of chunkSize bytes, the last one may be shorter
    LONG chunkSize = 0;
    bool endOfStream = false; // EndOfStream from the streaming thread after the last sample
    bool repeat = false;      // start over after the last sample, until a failure or StopDelivery
};

struct DeliveryResult {
    LONG samples = 0;           // samples that Receive answered with S_OK
    HRESULT result = S_OK;      // S_OK, or the failing GetBuffer's / the last Receive's answer
    HRESULT endOfStream = S_OK; // EndOfStream's answer when it was sent
};

class CTestSource : public IBaseFilter {
public:
    CTestSource();
    ~CTestSource();
    CTestSource(const CTestSource &) = delete;
    CTestSource &operator=(const CTestSource &) = delete;

    // The output pin, without a reference.
    IPin *OutputPin();
    // References that others hold on the filter and its pin.
    LONG References() const { return refCount.load(); }

    // The type that IPin::Connect offers when given none (at first 16-bit stereo 44.1 kHz PCM).
    void SetMediaType(const TestMediaType &type);
    // The allocator request of the next connections.
    void SetAllocatorRequest(LONG buffers, LONG bufferSize);
    // Connects the output pin to input with the type (see above).
    HRESULT Connect(IPin *input, const WAVEFORMATEX &format);
    HRESULT Connect(IPin *input, TestMediaType type);
    // Disconnects both sides: the input pin, then the output pin.
    HRESULT Disconnect();
    // The properties the allocator granted at the last connection.
    ALLOCATOR_PROPERTIES AllocatorProperties() const { return granted; }

    // Streaming; the source must be connected and paused or running.
    void StartDelivery(Delivery delivery);
    DeliveryResult WaitForDelivery();
    DeliveryResult Deliver(Delivery delivery);
    // Ends a delivery after its current sample.
    DeliveryResult StopDelivery();

    // Calls on the input pin, from the caller's thread.
    HRESULT EndOfStream();
    HRESULT BeginFlush();
    HRESULT EndFlush();
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // The seeking interfaces of the output pin.
    void SetOffersSeeking(bool offers) { offersSeeking = offers; }
    void SetSeekingResult(HRESULT result) { seekingResult = result; }
    HRESULT SeekingResult() const { return seekingResult; }
    // One line per call: the method's name and its arguments, pointers as addresses.
    std::vector<std::string> SeekingCalls() const;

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
    class COutputPin;

    HRESULT ConnectWith(IPin *input, const AM_MEDIA_TYPE &type);
    HRESULT NegotiateAllocator(IPin *input);
    void ForgetConnection();
    DeliveryResult Stream(const Delivery &delivery);
    // The connected input pin, and the connection's allocator, with a reference, or null.
    IPin *Peer() const;
    IMemAllocator *HeldAllocator() const;
    void Record(std::string call);

    std::atomic<LONG> refCount{0};
    std::atomic<FILTER_STATE> state{State_Stopped};
    IFilterGraph *graph = nullptr; // without a reference
    std::wstring name;
    const std::unique_ptr<COutputPin> pin;

    // The connection: written by Connect and Disconnect on the test's thread.
    mutable std::mutex connectionLock;
    IPin *peer = nullptr;               // with a reference
    IMemInputPin *peerInput = nullptr;  // with a reference
    IMemAllocator *allocator = nullptr; // with a reference
    TestMediaType offered;
    TestMediaType connected;
    LONG requestedBuffers = 1;
    LONG requestedSize = 176400;
    ALLOCATOR_PROPERTIES granted{};

    std::thread streamer;
    std::atomic<bool> stopRequested{false};
    DeliveryResult delivered;

    std::atomic<bool> offersSeeking{true};
    std::atomic<HRESULT> seekingResult{S_OK};
    mutable std::mutex callsLock;
    std::vector<std::string> calls;
};
