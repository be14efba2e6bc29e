/*
 * Plays the upstream side of a DirectShow connection for tests: it connects to an input pin,
 * agrees on an allocator and pushes bytes as media samples from a thread of its own. The nested
 * pin keeps no connection state and works on the source's fields, so both objects share one
 * reference count and one connection. That connection is guarded by connectionLock, which is held
 * just long enough to copy or swap pointers; calls into the input pin run on extra references
 * without it. Data goes from Deliver or StartDelivery through Stream to Receive, and the result is
 * read after the thread is joined. A run needs Connect, then Pause or Run to commit the allocator,
 * then a delivery, then Stop before Disconnect.
 */
#include "TestUpstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

#include "ComPtr.h"
#include "TestWav.h"

namespace {

// p with a reference added, for a ComPtr to take over.
template <class Interface>
Interface *Referenced(Interface *p)
{
    // Null passes through unchanged, so Peer and HeldAllocator can report "not connected" with a
    // null pointer.
    if (p)
        p->AddRef();
    return p;
}

// An array and not a pointer, so that sizeof counts the bytes to copy with the terminator: 7
// characters, 14 bytes.
constexpr WCHAR kPinName[] = L"Output";

// Deep copy of the format block, so that the type outlives the caller's. The struct's pbFormat
// still points to the caller's memory afterwards; code that reads the copy takes the bytes from
// format instead.
TestMediaType CopyOf(const AM_MEDIA_TYPE &type)
{
    TestMediaType copy;
    copy.type = type;
    // The struct assignment adds no reference to pUnk, so the copy must not keep the pointer.
    copy.type.pUnk = nullptr;
    if (type.pbFormat && type.cbFormat)
        copy.format.assign(type.pbFormat, type.pbFormat + type.cbFormat);
    return copy;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The output pin: its references are the source's. Its seeking interfaces record every call.

class CTestSource::COutputPin : public IPin, public IMediaSeeking, public IMediaPosition {
public:
    explicit COutputPin(CTestSource *source) : source(source) {}

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // The casts pick the interface's own base subobject: the pin inherits IUnknown by several
        // paths, and a plain this would not say which vtable the caller gets. IUnknown always
        // resolves to the IPin base, which keeps COM identity stable.
        if (riid == IID_IUnknown || riid == IID_IPin)
            *ppv = static_cast<IPin *>(this);
        else if (riid == IID_IMediaSeeking && source->offersSeeking)
            *ppv = static_cast<IMediaSeeking *>(this);
        else if (riid == IID_IMediaPosition && source->offersSeeking)
            *ppv = static_cast<IMediaPosition *>(this);
        else
            return E_NOINTERFACE;
        // Every interface of the pin counts on the source, so a leaked pin reference shows up in
        // the source destructor's check.
        source->AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return source->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return source->Release(); }

    // IPin
    STDMETHODIMP Connect(IPin *receivePin, const AM_MEDIA_TYPE *pmt) override
    {
        // Without a type from the caller, the one set by SetMediaType is offered. With one, it is
        // passed on as it stands.
        return source->ConnectWith(receivePin, pmt ? *pmt : *source->offered.Get());
    }
    STDMETHODIMP ReceiveConnection(IPin *, const AM_MEDIA_TYPE *) override { return E_UNEXPECTED; }
    STDMETHODIMP Disconnect() override
    {
        // Clears this side only; the input pin is not told. CTestSource::Disconnect calls the
        // input pin first and then comes here.
        if (source->state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        if (ComPtr<IPin> input{source->Peer()}; !input.Get())
            return S_FALSE;
        source->ForgetConnection();
        return S_OK;
    }
    STDMETHODIMP ConnectedTo(IPin **pPin) override
    {
        if (!pPin)
            return E_POINTER;
        *pPin = source->Peer();
        return *pPin ? S_OK : VFW_E_NOT_CONNECTED;
    }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE *pmt) override
    {
        if (!pmt)
            return E_POINTER;
        *pmt = AM_MEDIA_TYPE{};
        // Held through the copy, so that the type and its format bytes belong to the same
        // connection.
        std::lock_guard<std::mutex> lock(source->connectionLock);
        if (!source->peer)
            return VFW_E_NOT_CONNECTED;
        *pmt = source->connected.type;
        // The copied pointers are not the caller's to free. They are cleared before the
        // allocation, so that a failure leaves an empty format block, and cbFormat is set only
        // once the bytes are in place.
        pmt->pUnk = nullptr;
        pmt->cbFormat = 0;
        pmt->pbFormat = nullptr;
        if (!source->connected.format.empty()) {
            const std::vector<BYTE> &format = source->connected.format;
            pmt->pbFormat = static_cast<BYTE *>(CoTaskMemAlloc(format.size()));
            if (!pmt->pbFormat)
                return E_OUTOFMEMORY;
            std::memcpy(pmt->pbFormat, format.data(), format.size());
            pmt->cbFormat = static_cast<ULONG>(format.size());
        }
        return S_OK;
    }
    STDMETHODIMP QueryPinInfo(PIN_INFO *info) override
    {
        if (!info)
            return E_POINTER;
        info->pFilter = source;
        // The caller of QueryPinInfo releases pFilter, so it needs a reference of its own.
        source->AddRef();
        info->dir = PINDIR_OUTPUT;
        std::memcpy(info->achName, kPinName, sizeof(kPinName));
        return S_OK;
    }
    STDMETHODIMP QueryDirection(PIN_DIRECTION *dir) override
    {
        if (!dir)
            return E_POINTER;
        *dir = PINDIR_OUTPUT;
        return S_OK;
    }
    STDMETHODIMP QueryId(LPWSTR *id) override
    {
        // The caller frees the string with CoTaskMemFree, which is why it is copied into task
        // memory and kPinName is not handed out.
        if (!id)
            return E_POINTER;
        *id = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof(kPinName)));
        if (!*id)
            return E_OUTOFMEMORY;
        std::memcpy(*id, kPinName, sizeof(kPinName));
        return S_OK;
    }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE *) override { return S_OK; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes **) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInternalConnections(IPin **, ULONG *) override { return E_NOTIMPL; }
    // Calls that travel downstream only.
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override
    {
        return E_UNEXPECTED;
    }

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD *p) override { return Answer("GetCapabilities", p); }
    STDMETHODIMP CheckCapabilities(DWORD *p) override { return Answer("CheckCapabilities", p); }
    STDMETHODIMP IsFormatSupported(const GUID *p) override
    {
        return Answer("IsFormatSupported", p);
    }
    STDMETHODIMP QueryPreferredFormat(GUID *p) override
    {
        return Answer("QueryPreferredFormat", p);
    }
    STDMETHODIMP GetTimeFormat(GUID *p) override { return Answer("GetTimeFormat", p); }
    STDMETHODIMP IsUsingTimeFormat(const GUID *p) override
    {
        return Answer("IsUsingTimeFormat", p);
    }
    STDMETHODIMP SetTimeFormat(const GUID *p) override { return Answer("SetTimeFormat", p); }
    STDMETHODIMP GetDuration(LONGLONG *p) override { return Answer("GetDuration", p); }
    STDMETHODIMP GetStopPosition(LONGLONG *p) override { return Answer("GetStopPosition", p); }
    STDMETHODIMP GetCurrentPosition(LONGLONG *p) override
    {
        return Answer("GetCurrentPosition", p);
    }
    STDMETHODIMP ConvertTimeFormat(LONGLONG *target, const GUID *targetFormat, LONGLONG value,
                                   const GUID *sourceFormat) override
    {
        return Answer("ConvertTimeFormat", target, targetFormat, value, sourceFormat);
    }
    STDMETHODIMP SetPositions(LONGLONG *current, DWORD currentFlags, LONGLONG *stop,
                              DWORD stopFlags) override
    {
        return Answer("SetPositions", current, currentFlags, stop, stopFlags);
    }
    STDMETHODIMP GetPositions(LONGLONG *current, LONGLONG *stop) override
    {
        return Answer("GetPositions", current, stop);
    }
    STDMETHODIMP GetAvailable(LONGLONG *earliest, LONGLONG *latest) override
    {
        return Answer("GetAvailable", earliest, latest);
    }
    STDMETHODIMP SetRate(double rate) override { return Answer("SetRate", rate); }
    STDMETHODIMP GetRate(double *p) override { return Answer("GetRate", p); }
    STDMETHODIMP GetPreroll(LONGLONG *p) override { return Answer("GetPreroll", p); }

    // IDispatch: nothing to dispatch to.
    STDMETHODIMP GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                        UINT *) override
    {
        return E_NOTIMPL;
    }

    // IMediaPosition
    STDMETHODIMP get_Duration(REFTIME *p) override { return Answer("get_Duration", p); }
    STDMETHODIMP put_CurrentPosition(REFTIME t) override
    {
        return Answer("put_CurrentPosition", t);
    }
    STDMETHODIMP get_CurrentPosition(REFTIME *p) override
    {
        return Answer("get_CurrentPosition", p);
    }
    STDMETHODIMP get_StopTime(REFTIME *p) override { return Answer("get_StopTime", p); }
    STDMETHODIMP put_StopTime(REFTIME t) override { return Answer("put_StopTime", t); }
    STDMETHODIMP get_PrerollTime(REFTIME *p) override { return Answer("get_PrerollTime", p); }
    STDMETHODIMP put_PrerollTime(REFTIME t) override { return Answer("put_PrerollTime", t); }
    STDMETHODIMP put_Rate(double rate) override { return Answer("put_Rate", rate); }
    STDMETHODIMP get_Rate(double *p) override { return Answer("get_Rate", p); }
    STDMETHODIMP CanSeekForward(LONG *p) override { return Answer("CanSeekForward", p); }
    STDMETHODIMP CanSeekBackward(LONG *p) override { return Answer("CanSeekBackward", p); }

private:
    template <class... Args>
    HRESULT Answer(const char *method, const Args &...args)
    {
        // Builds the line from the method's name and each argument after a space, so SetRate(1.5)
        // records "SetRate 1.5". Pointer arguments print as addresses and are neither read nor
        // written: an output parameter keeps the value the caller gave it, even when the answer is
        // S_OK.
        std::ostringstream call;
        // 17 significant digits tell any two different doubles apart.
        call.precision(17);
        call << method;
        ((call << ' ' << args), ...);
        source->Record(call.str());
        return source->seekingResult;
    }

    CTestSource *const source;
};

// ---------------------------------------------------------------------------------------------
// CTestSource

CTestSource::CTestSource()
    : pin(std::make_unique<COutputPin>(this)),
      offered(TestMediaType::Wave(WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16)))
{
}

CTestSource::~CTestSource()
{
    // Joins the streaming thread whatever the state is; destroying a std::thread that is still
    // joinable would terminate the test program.
    Stop();
    // The local reference keeps the input pin alive through both steps. It goes at the end of this
    // block, before the count is checked, because releasing the pin may destroy its filter and
    // with it that filter's references on this source.
    if (ComPtr<IPin> input{Peer()}; input.Get()) {
        EXPECT_EQ(S_OK, input->Disconnect()) << "the test source's peer refuses to disconnect";
        ForgetConnection();
    }
    EXPECT_EQ(0, refCount.load()) << "references are still held on the test source";
}

IPin *CTestSource::OutputPin() { return pin.get(); }

void CTestSource::SetMediaType(const TestMediaType &type) { offered = type; }

void CTestSource::SetAllocatorRequest(LONG buffers, LONG bufferSize)
{
    // Minimums for the next negotiation, not exact values: NegotiateAllocator raises them to what
    // the input pin requires. An existing connection is unaffected.
    requestedBuffers = buffers;
    requestedSize = bufferSize;
}

HRESULT CTestSource::Connect(IPin *input, const WAVEFORMATEX &format)
{
    return Connect(input, TestMediaType::Wave(format));
}

HRESULT CTestSource::Connect(IPin *input, TestMediaType type)
{
    return ConnectWith(input, *type.Get());
}

// Common path of the Connect overloads and IPin::Connect. Each failure after peer is set goes
// through ForgetConnection, so a failed attempt leaves the source free to connect again.
HRESULT CTestSource::ConnectWith(IPin *input, const AM_MEDIA_TYPE &type)
{
    if (!input)
        return E_POINTER;
    if (state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    {
        // The lock ends before ReceiveConnection: the input pin may ask the output pin for
        // ConnectedTo meanwhile, which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(connectionLock);
        if (peer)
            return VFW_E_ALREADY_CONNECTED;
        // Known before the input pin hears of the connection, as an output pin does.
        input->AddRef();
        peer = input;
    }
    HRESULT hr = input->ReceiveConnection(pin.get(), &type);
    if (FAILED(hr)) {
        // The input pin refused, so it has no connection to undo and only this side is cleared.
        ForgetConnection();
        return hr;
    }
    {
        std::lock_guard<std::mutex> lock(connectionLock);
        connected = CopyOf(type);
    }
    hr = NegotiateAllocator(input);
    if (FAILED(hr)) {
        // Here the input pin has already accepted, so it must be disconnected as well.
        input->Disconnect();
        ForgetConnection();
        return hr;
    }
    return S_OK;
}

// Works on local pointers and stores them only when every step has succeeded; on a failure the
// locals release what was obtained and the members stay null.
HRESULT CTestSource::NegotiateAllocator(IPin *input)
{
    ComPtr<IMemInputPin> memInput;
    HRESULT hr = input->QueryInterface(IID_IMemInputPin, memInput.PutVoid());
    if (FAILED(hr))
        return hr;
    // One-byte alignment and no prefix, the least an allocator can be asked for.
    ALLOCATOR_PROPERTIES request{requestedBuffers, requestedSize, 1, 0};
    ALLOCATOR_PROPERTIES needs{};
    // An input pin may decline to state requirements, which is no error. Otherwise the larger
    // value wins field by field: a default request of 1 buffer of 176,400 bytes against a need for
    // 4 of 4,096 becomes 4 of 176,400.
    if (SUCCEEDED(memInput->GetAllocatorRequirements(&needs))) {
        request.cBuffers = std::max(request.cBuffers, needs.cBuffers);
        request.cbBuffer = std::max(request.cbBuffer, needs.cbBuffer);
        request.cbAlign = std::max(request.cbAlign, needs.cbAlign);
        request.cbPrefix = std::max(request.cbPrefix, needs.cbPrefix);
    }
    ComPtr<IMemAllocator> offeredAllocator;
    hr = memInput->GetAllocator(offeredAllocator.Put());
    if (FAILED(hr))
        return hr;
    ALLOCATOR_PROPERTIES actual{};
    hr = offeredAllocator->SetProperties(&request, &actual);
    if (FAILED(hr))
        return hr;
    // FALSE says that the samples are not read-only, so the input pin may change them in place.
    hr = memInput->NotifyAllocator(offeredAllocator.Get(), FALSE);
    if (FAILED(hr))
        return hr;
    std::lock_guard<std::mutex> lock(connectionLock);
    // Detach hands the references over to the members, and ForgetConnection releases them. The
    // granted properties are not reset there, so they can still be read after a disconnect.
    peerInput = memInput.Detach();
    allocator = offeredAllocator.Detach();
    granted = actual;
    return S_OK;
}

// Also handles a half-made connection: when ReceiveConnection fails only peer is set, and the null
// members are skipped.
void CTestSource::ForgetConnection()
{
    IPin *oldPeer;
    IMemInputPin *oldInput;
    IMemAllocator *oldAllocator;
    {
        std::lock_guard<std::mutex> lock(connectionLock);
        // Emptied under the lock, so another thread sees either the whole connection or none of
        // it, and no pointer is released twice.
        oldPeer = std::exchange(peer, nullptr);
        oldInput = std::exchange(peerInput, nullptr);
        oldAllocator = std::exchange(allocator, nullptr);
        connected = TestMediaType{};
    }
    // Released outside the lock: the last release may destroy the peer's filter, which
    // releases this source in turn.
    for (IUnknown *held : {static_cast<IUnknown *>(oldAllocator), static_cast<IUnknown *>(oldInput),
                           static_cast<IUnknown *>(oldPeer)})
        if (held)
            held->Release();
}

IPin *CTestSource::Peer() const
{
    std::lock_guard<std::mutex> lock(connectionLock);
    return Referenced(peer);
}

IMemAllocator *CTestSource::HeldAllocator() const
{
    std::lock_guard<std::mutex> lock(connectionLock);
    return Referenced(allocator);
}

HRESULT CTestSource::Disconnect()
{
    // This reference keeps the input pin valid until the end, after the source has dropped its
    // own.
    ComPtr<IPin> input{Peer()};
    if (!input.Get())
        return S_FALSE;
    if (state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    // If the input pin refuses, the source keeps its side too, so that the two ends do not
    // disagree.
    HRESULT hr = input->Disconnect();
    if (FAILED(hr))
        return hr;
    return pin->Disconnect();
}

void CTestSource::StartDelivery(Delivery delivery)
{
    // Assigning to a std::thread that is still joinable terminates the program. A thread that has
    // finished but was not waited for counts as joinable too, so each StartDelivery needs a wait
    // or a stop before the next one.
    if (streamer.joinable()) {
        ADD_FAILURE() << "a delivery is still running";
        StopDelivery();
    }
    // Both are reset before the thread exists, so it cannot see a stale stop request and its
    // result cannot be overwritten.
    stopRequested = false;
    delivered = DeliveryResult{};
    // The delivery moves into the closure, so the caller's buffers need not outlive the call. Only
    // this thread writes delivered until it is joined.
    streamer =
        std::thread([this, delivery = std::move(delivery)] { delivered = Stream(delivery); });
}

DeliveryResult CTestSource::WaitForDelivery()
{
    // The join makes the thread's write to delivered visible here, so no lock is needed. With no
    // thread to join, the last result is returned again.
    if (streamer.joinable())
        streamer.join();
    return delivered;
}

DeliveryResult CTestSource::Deliver(Delivery delivery)
{
    StartDelivery(std::move(delivery));
    return WaitForDelivery();
}

DeliveryResult CTestSource::StopDelivery()
{
    // Leaves the allocator committed, so another delivery can follow without Pause. A GetBuffer
    // that is waiting is not woken by this; Stop does that by decommitting.
    stopRequested = true;
    DeliveryResult result = WaitForDelivery();
    stopRequested = false;
    return result;
}

// Body of the streaming thread. An early return keeps the count of samples accepted so far; a
// requested stop returns S_OK with that count, and a failing call returns its own code.
DeliveryResult CTestSource::Stream(const Delivery &delivery)
{
    DeliveryResult result;
    // A chunk size of 0 would never advance the offset.
    if (delivery.data.empty() || delivery.chunkSize <= 0) {
        result.result = E_INVALIDARG;
        return result;
    }
    ComPtr<IPin> input;
    ComPtr<IMemInputPin> memInput;
    ComPtr<IMemAllocator> buffers;
    DWORD bytesPerSecond = 0;
    {
        // Takes references of its own and then streams without the lock, since Receive may call
        // back into the pin. They also keep the input pin and the allocator alive until the
        // delivery ends.
        std::lock_guard<std::mutex> lock(connectionLock);
        if (!peer || !peerInput || !allocator) {
            result.result = VFW_E_NOT_CONNECTED;
            return result;
        }
        input.Attach(Referenced(peer));
        memInput.Attach(Referenced(peerInput));
        buffers.Attach(Referenced(allocator));
        // The size check comes before the cast: a shorter format block has no complete
        // WAVEFORMATEX to read. The rate then stays 0 and the samples go out without times.
        if (connected.type.formattype == FORMAT_WaveFormatEx &&
            connected.format.size() >= sizeof(WAVEFORMATEX))
            bytesPerSecond =
                reinterpret_cast<const WAVEFORMATEX *>(connected.format.data())->nAvgBytesPerSec;
    }

    // Counts on through repeated passes while offset starts over, so the times keep rising when
    // the data repeats.
    LONGLONG position = 0;
    do {
        for (size_t offset = 0; offset < delivery.data.size(); offset += delivery.chunkSize) {
            if (stopRequested)
                return result;
            // The last chunk takes what is left: 10,000 bytes in chunks of 4,096 give 4,096, 4,096
            // and 1,808.
            const LONG length = static_cast<LONG>(
                std::min<size_t>(delivery.chunkSize, delivery.data.size() - offset));
            // Released at the end of each pass through the loop. With a single buffer, the next
            // GetBuffer waits until the input pin's side has let go of the sample too.
            ComPtr<IMediaSample> sample;
            HRESULT hr = buffers->GetBuffer(sample.Put(), nullptr, nullptr, 0);
            // The allocator decides the real buffer size, so the chunk is checked against it
            // before the copy.
            if (SUCCEEDED(hr) && length > sample->GetSize())
                hr = VFW_E_BUFFER_OVERFLOW;
            BYTE *memory = nullptr;
            if (SUCCEEDED(hr))
                hr = sample->GetPointer(&memory);
            if (SUCCEEDED(hr)) {
                std::memcpy(memory, delivery.data.data() + offset, static_cast<size_t>(length));
                hr = sample->SetActualDataLength(length);
            }
            if (FAILED(hr)) {
                result.result = hr;
                return result;
            }
            if (bytesPerSecond) {
                // Both times come from byte positions and not from adding up durations, so each
                // stop equals the next start and rounding does not build up. At 176,400 bytes per
                // second, the second chunk of 7,056 bytes runs from 400,000 to 800,000 in units of
                // 100 ns.
                REFERENCE_TIME start = position * kUnitsPerSecond / bytesPerSecond;
                REFERENCE_TIME stop = (position + length) * kUnitsPerSecond / bytesPerSecond;
                sample->SetTime(&start, &stop);
            }
            sample->SetSyncPoint(TRUE);
            // Marks only the first sample of a delivery; a repeated pass continues without a
            // break.
            sample->SetDiscontinuity(position == 0);
            hr = memInput->Receive(sample.Get());
            // S_FALSE is a success code but means that the input pin wants no more data, so
            // SUCCEEDED would not do here. The sample it answers is not counted.
            if (hr != S_OK) {
                result.result = hr;
                return result;
            }
            ++result.samples;
            position += length;
        }
    } while (delivery.repeat && !stopRequested);
    // A repeating delivery leaves the loop normally only on a stop request, so it never sends
    // EndOfStream.
    if (delivery.endOfStream && !stopRequested)
        result.endOfStream = input->EndOfStream();
    return result;
}

HRESULT CTestSource::EndOfStream()
{
    // As in the three calls below, Peer's reference keeps the pin alive during the call, which is
    // made without the lock and can overlap with a running delivery.
    ComPtr<IPin> input{Peer()};
    return input.Get() ? input->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CTestSource::BeginFlush()
{
    ComPtr<IPin> input{Peer()};
    return input.Get() ? input->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CTestSource::EndFlush()
{
    ComPtr<IPin> input{Peer()};
    return input.Get() ? input->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CTestSource::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    ComPtr<IPin> input{Peer()};
    return input.Get() ? input->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

std::vector<std::string> CTestSource::SeekingCalls() const
{
    // Returns a copy, so the test can inspect it while other threads go on recording.
    std::lock_guard<std::mutex> lock(callsLock);
    return calls;
}

void CTestSource::Record(std::string call)
{
    std::lock_guard<std::mutex> lock(callsLock);
    calls.push_back(std::move(call));
}

STDMETHODIMP CTestSource::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IMediaFilter ||
        riid == IID_IBaseFilter)
        *ppv = static_cast<IBaseFilter *>(this);
    else
        return E_NOINTERFACE;
    // The count starts at 0 and not at 1, because the test that owns the source holds no
    // reference.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CTestSource::AddRef() { return static_cast<ULONG>(++refCount); }

STDMETHODIMP_(ULONG) CTestSource::Release() { return static_cast<ULONG>(--refCount); }

STDMETHODIMP CTestSource::GetClassID(CLSID *) { return E_NOTIMPL; }

STDMETHODIMP CTestSource::Stop()
{
    // The order matters: the flag first, so that the thread takes no further chunk, then Decommit
    // to release it from a wait, then the join. Joining first could wait forever for a buffer.
    stopRequested = true;
    ComPtr<IMemAllocator> buffers{HeldAllocator()};
    // Wakes a GetBuffer that waits, so that the delivery ends.
    HRESULT hr = buffers.Get() ? buffers->Decommit() : S_OK;
    WaitForDelivery();
    // Cleared only after the join, since the thread would otherwise miss the request and go on.
    stopRequested = false;
    state = State_Stopped;
    return hr;
}

STDMETHODIMP CTestSource::Pause()
{
    // Going from running to paused commits nothing, as the allocator still is. Without a
    // connection there is nothing to commit, and the state changes all the same.
    if (state == State_Stopped) {
        ComPtr<IMemAllocator> buffers{HeldAllocator()};
        if (buffers.Get()) {
            HRESULT hr = buffers->Commit();
            // The state stays stopped when the commit fails.
            if (FAILED(hr))
                return hr;
        }
    }
    state = State_Paused;
    return S_OK;
}

STDMETHODIMP CTestSource::Run(REFERENCE_TIME)
{
    if (state == State_Stopped) {
        // Pause does the commit, so a direct Run from stopped is ready to stream as well.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    state = State_Running;
    return S_OK;
}

STDMETHODIMP CTestSource::GetState(DWORD, FILTER_STATE *current)
{
    // The timeout has no use: Stop, Pause and Run finish their change before they return, so no
    // state is ever pending.
    if (!current)
        return E_POINTER;
    *current = state;
    return S_OK;
}

STDMETHODIMP CTestSource::SetSyncSource(IReferenceClock *) { return S_OK; }

STDMETHODIMP CTestSource::GetSyncSource(IReferenceClock **clock)
{
    if (!clock)
        return E_POINTER;
    *clock = nullptr;
    return S_OK;
}

STDMETHODIMP CTestSource::EnumPins(IEnumPins **ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CTestSource::FindPin(LPCWSTR id, IPin **ppPin)
{
    if (!id || !ppPin)
        return E_POINTER;
    *ppPin = nullptr;
    if (std::wstring(id) != kPinName)
        return VFW_E_NOT_FOUND;
    *ppPin = pin.get();
    // The pin has no count of its own, so the reference goes to the filter.
    AddRef();
    return S_OK;
}

STDMETHODIMP CTestSource::QueryFilterInfo(FILTER_INFO *info)
{
    if (!info)
        return E_POINTER;
    // The name is cut to leave room for the terminator in the fixed array: with MAX_FILTER_NAME at
    // 128, at most 127 characters are copied.
    const size_t length = std::min<size_t>(name.size(), MAX_FILTER_NAME - 1);
    std::copy_n(name.c_str(), length, info->achName);
    info->achName[length] = L'\0';
    info->pGraph = graph;
    // The caller releases pGraph, although the source itself holds the graph without a reference.
    if (graph)
        graph->AddRef();
    return S_OK;
}

STDMETHODIMP CTestSource::JoinFilterGraph(IFilterGraph *newGraph, LPCWSTR newName)
{
    // A graph holds references on its filters, so one in return would form a cycle. A null graph,
    // passed when the filter leaves, clears the pointer.
    graph = newGraph;
    name = newName ? newName : L"";
    return S_OK;
}

STDMETHODIMP CTestSource::QueryVendorInfo(LPWSTR *vendorInfo)
{
    if (vendorInfo)
        *vendorInfo = nullptr;
    return E_NOTIMPL;
}
