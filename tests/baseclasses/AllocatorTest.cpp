// The standard memory allocator and its samples, through IMemAllocator and IMediaSample.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <windows.h>
#include <dshow.h>

#include "baseclasses/Streams.h"
#include "tests/baseclasses/TestFilter.h"
#include "tests/support/TestGraph.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"

namespace {

// An allocator of the module, released at the end of the test.
class AllocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        objectsBefore = CBaseObject::ObjectsActive();
        ASSERT_EQ(S_OK, CreateMemoryAllocator(&allocator));
    }
    void TearDown() override
    {
        if (allocator) {
            EXPECT_EQ(0u, allocator->Release());
        }
        EXPECT_EQ(objectsBefore, CBaseObject::ObjectsActive());
    }

    HRESULT Set(LONG buffers, LONG size, LONG align = 1, LONG prefix = 0)
    {
        ALLOCATOR_PROPERTIES request{buffers, size, align, prefix};
        return allocator->SetProperties(&request, &actual);
    }
    HRESULT Get(IMediaSample **sample, DWORD flags = 0)
    {
        return allocator->GetBuffer(sample, nullptr, nullptr, flags);
    }

    LONG objectsBefore = 0;
    IMemAllocator *allocator = nullptr;
    ALLOCATOR_PROPERTIES actual{};
};

struct Layout {
    LONG size;
    LONG align;
    LONG prefix;
    HRESULT result;
    LONG grantedSize; // the buffer size granted when accepted
};

class AllocatorLayout : public AllocatorTest, public ::testing::WithParamInterface<Layout> {};

// Accepted layouts give every buffer its granted size on the alignment, with its prefix in
// front, none overlapping another; writing all of it stays inside the allocator's memory.
TEST_P(AllocatorLayout, AlignsRoundsAndSeparatesBuffers)
{
    const Layout &row = GetParam();
    constexpr LONG buffers = 3;
    ASSERT_EQ(row.result, Set(buffers, row.size, row.align, row.prefix));
    if (FAILED(row.result))
        return;
    EXPECT_EQ(row.grantedSize, actual.cbBuffer);
    EXPECT_EQ(buffers, actual.cBuffers);
    EXPECT_EQ(row.align, actual.cbAlign);
    EXPECT_EQ(row.prefix, actual.cbPrefix);
    ALLOCATOR_PROPERTIES reported{};
    ASSERT_EQ(S_OK, allocator->GetProperties(&reported));
    EXPECT_EQ(0, std::memcmp(&reported, &actual, sizeof(actual)));

    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample *samples[buffers] = {};
    std::vector<BYTE *> starts;
    for (IMediaSample *&sample : samples) {
        ASSERT_EQ(S_OK, Get(&sample));
        BYTE *memory = nullptr;
        ASSERT_EQ(S_OK, sample->GetPointer(&memory));
        EXPECT_EQ(row.grantedSize, sample->GetSize());
        EXPECT_EQ(row.grantedSize, sample->GetActualDataLength());
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(memory) % static_cast<unsigned>(row.align));
        std::memset(memory - row.prefix, 0xA5, static_cast<size_t>(row.prefix + row.grantedSize));
        starts.push_back(memory);
    }
    for (size_t i = 0; i < starts.size(); ++i)
        for (size_t j = 0; j < starts.size(); ++j)
            if (i != j && starts[i] < starts[j]) {
                EXPECT_GE(starts[j] - row.prefix, starts[i] + row.grantedSize);
            }
    for (IMediaSample *sample : samples)
        sample->Release();
}

INSTANTIATE_TEST_SUITE_P(Requests, AllocatorLayout,
                         ::testing::Values(Layout{100, 1, 0, S_OK, 100},
                                           Layout{100, 16, 0, S_OK, 112},
                                           Layout{10, 8, 4, S_OK, 12},
                                           Layout{64, 64, 64, S_OK, 64},
                                           Layout{1, 4096, 0, S_OK, 4096},
                                           Layout{100, 0, 0, VFW_E_BADALIGN, 0},
                                           Layout{100, 3, 0, VFW_E_BADALIGN, 0},
                                           Layout{100, 24, 0, VFW_E_BADALIGN, 0},
                                           Layout{100, -8, 0, VFW_E_BADALIGN, 0}));

struct PageCase {
    LONG buffers;
    LONG size;
    LONG align;
    LONG prefix;
};

class AllocatorPages : public AllocatorTest, public ::testing::WithParamInterface<PageCase> {};

constexpr std::uintptr_t kPage = 4096; // the page of every machine both targets run on

LONG RoundUp(LONG value, LONG unit) { return (value + unit - 1) / unit * unit; }

// The buffers lie in one block that starts on a page: the first as near to the page's start
// as its prefix and its alignment allow, the others one stride (prefix and buffer) apart. So
// buffers of whole pages without a prefix all start on a page, whatever alignment was asked
// for, and a source that writes from them writes from page-aligned memory.
TEST_P(AllocatorPages, PlacesTheBuffersFromTheStartOfAPage)
{
    const PageCase &row = GetParam();
    ASSERT_EQ(S_OK, Set(row.buffers, row.size, row.align, row.prefix));
    ASSERT_EQ(S_OK, allocator->Commit());
    std::vector<IMediaSample *> samples(static_cast<size_t>(row.buffers));
    std::vector<std::uintptr_t> starts;
    for (IMediaSample *&sample : samples) {
        ASSERT_EQ(S_OK, Get(&sample));
        BYTE *memory = nullptr;
        ASSERT_EQ(S_OK, sample->GetPointer(&memory));
        // The prefix in front of the buffer is the allocator's memory too.
        std::memset(memory - row.prefix, 0x3C, static_cast<size_t>(row.prefix + sample->GetSize()));
        starts.push_back(reinterpret_cast<std::uintptr_t>(memory));
    }
    std::sort(starts.begin(), starts.end());
    const std::uintptr_t stride = static_cast<std::uintptr_t>(row.prefix + actual.cbBuffer);
    EXPECT_EQ(0u, (starts.front() - static_cast<std::uintptr_t>(RoundUp(row.prefix, row.align))) % kPage)
        << "the first buffer is not where the block's first page puts it";
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(starts.front() + i * stride, starts[i]);
        EXPECT_EQ(0u, starts[i] % static_cast<std::uintptr_t>(row.align));
        if (row.prefix == 0 && stride % kPage == 0) {
            EXPECT_EQ(0u, starts[i] % kPage) << "buffer " << i;
        }
    }
    for (IMediaSample *sample : samples)
        sample->Release();
}

INSTANTIATE_TEST_SUITE_P(Requests, AllocatorPages,
                         ::testing::Values(PageCase{2, 1 << 20, 1, 0},     // a source asking for no alignment
                                           PageCase{2, 1 << 20, 4096, 0},  // a source asking for pages
                                           PageCase{3, 4096, 16, 0},       // small whole pages
                                           PageCase{4, 7056, 1, 0},        // 40 ms of CD audio, as Wine's parser
                                           PageCase{2, 1000, 8, 24},       // a prefix on the alignment
                                           PageCase{3, 4000, 64, 96},      // a prefix off the alignment
                                           PageCase{2, 8192, 4096, 16}));  // whole pages behind a prefix

TEST_F(AllocatorTest, CommitsOnlyWithACountAndASize)
{
    EXPECT_EQ(VFW_E_SIZENOTSET, allocator->Commit());
    ASSERT_EQ(S_OK, Set(0, 100));
    EXPECT_EQ(VFW_E_SIZENOTSET, allocator->Commit());
    ASSERT_EQ(S_OK, Set(2, 0));
    EXPECT_EQ(VFW_E_SIZENOTSET, allocator->Commit());
    IMediaSample *sample = nullptr;
    EXPECT_EQ(VFW_E_NOT_COMMITTED, Get(&sample));
    EXPECT_EQ(nullptr, sample);
}

TEST_F(AllocatorTest, PropertiesAreFixedWhileCommittedOrWhileSamplesAreOut)
{
    ASSERT_EQ(S_OK, Set(1, 64));
    ASSERT_EQ(S_OK, allocator->Commit());
    EXPECT_EQ(VFW_E_ALREADY_COMMITTED, Set(1, 128));
    IMediaSample *sample = nullptr;
    ASSERT_EQ(S_OK, Get(&sample));
    ASSERT_EQ(S_OK, allocator->Decommit());
    EXPECT_EQ(VFW_E_BUFFERS_OUTSTANDING, Set(1, 128));
    sample->Release();
    EXPECT_EQ(S_OK, Set(1, 128));
}

TEST_F(AllocatorTest, WithoutAFreeSampleNoWaitTimesOut)
{
    ASSERT_EQ(S_OK, Set(2, 16));
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample *first = nullptr;
    IMediaSample *second = nullptr;
    IMediaSample *third = reinterpret_cast<IMediaSample *>(&first);
    ASSERT_EQ(S_OK, Get(&first, AM_GBF_NOWAIT));
    ASSERT_EQ(S_OK, Get(&second, AM_GBF_NOWAIT));
    EXPECT_NE(first, second);
    EXPECT_EQ(VFW_E_TIMEOUT, Get(&third, AM_GBF_NOWAIT));
    EXPECT_EQ(nullptr, third);

    // A second reference keeps the sample out; the last one brings it back.
    EXPECT_EQ(2u, second->AddRef());
    EXPECT_EQ(1u, second->Release());
    EXPECT_EQ(VFW_E_TIMEOUT, Get(&third, AM_GBF_NOWAIT));
    EXPECT_EQ(0u, second->Release());
    ASSERT_EQ(S_OK, Get(&third, AM_GBF_NOWAIT));
    EXPECT_EQ(second, third);
    first->Release();
    third->Release();
}

// The waiting is not observed directly: whenever the streaming thread gets the buffer, the
// sample has been released before, and it is the only one. Repeated, most rounds meet the
// thread waiting.
TEST_F(AllocatorTest, BlockingGetBufferReturnsTheSampleReleasedOnAnotherThread)
{
    ASSERT_EQ(S_OK, Set(1, 256));
    ASSERT_EQ(S_OK, allocator->Commit());
    for (int round = 0; round < 200; ++round) {
        IMediaSample *held = nullptr;
        ASSERT_EQ(S_OK, Get(&held));
        std::atomic<bool> released{false};
        std::atomic<bool> waiting{false};
        IMediaSample *got = nullptr;
        HRESULT hr = E_FAIL;
        bool releasedFirst = false;
        std::thread streaming([&] {
            waiting = true;
            hr = Get(&got);
            releasedFirst = released;
        });
        while (!waiting)
            std::this_thread::yield();
        std::this_thread::yield();
        released = true;
        held->Release();
        streaming.join();
        ASSERT_EQ(S_OK, hr);
        EXPECT_TRUE(releasedFirst);
        EXPECT_EQ(held, got);
        got->Release();
    }
}

TEST_F(AllocatorTest, DecommitWakesEveryWaitingGetBuffer)
{
    ASSERT_EQ(S_OK, Set(1, 16));
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample *held = nullptr;
    ASSERT_EQ(S_OK, Get(&held));
    constexpr int waiters = 4;
    std::atomic<int> started{0};
    HRESULT results[waiters];
    IMediaSample *got[waiters];
    std::vector<std::thread> threads;
    for (int i = 0; i < waiters; ++i)
        threads.emplace_back([&, i] {
            ++started;
            results[i] = Get(&got[i]);
        });
    while (started < waiters)
        std::this_thread::yield();
    ASSERT_EQ(S_OK, allocator->Decommit());
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < waiters; ++i) {
        EXPECT_EQ(VFW_E_NOT_COMMITTED, results[i]);
        EXPECT_EQ(nullptr, got[i]);
    }
    held->Release();
}

// The memory of a sample that is out stays until it comes back; then the allocator takes new
// properties and new memory.
TEST_F(AllocatorTest, DecommitWithASampleOutFreesTheMemoryWhenItReturns)
{
    ASSERT_EQ(S_OK, Set(1, 64));
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample *held = nullptr;
    ASSERT_EQ(S_OK, Get(&held));
    ASSERT_EQ(S_OK, allocator->Decommit());
    IMediaSample *none = nullptr;
    EXPECT_EQ(VFW_E_NOT_COMMITTED, Get(&none));

    BYTE *memory = nullptr;
    ASSERT_EQ(S_OK, held->GetPointer(&memory));
    std::memset(memory, 0x5A, 64);
    EXPECT_EQ(S_OK, held->SetActualDataLength(64));
    EXPECT_EQ(0u, held->Release());

    ASSERT_EQ(S_OK, Set(1, 128));
    ASSERT_EQ(S_OK, allocator->Commit());
    ASSERT_EQ(S_OK, Get(&held));
    EXPECT_EQ(128, held->GetSize());
    held->Release();
}

TEST_F(AllocatorTest, CommitAgainBeforeTheSampleReturnsKeepsItsSamples)
{
    ASSERT_EQ(S_OK, Set(1, 64));
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample *held = nullptr;
    ASSERT_EQ(S_OK, Get(&held));
    ASSERT_EQ(S_OK, allocator->Decommit());
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample *again = nullptr;
    EXPECT_EQ(VFW_E_TIMEOUT, Get(&again, AM_GBF_NOWAIT));
    held->Release();
    ASSERT_EQ(S_OK, Get(&again, AM_GBF_NOWAIT));
    EXPECT_EQ(held, again);
    again->Release();
}

// Samples hold the allocator: released by its user while a sample is out, it stays until the
// sample returns, and then it is gone from the module's active objects.
TEST_F(AllocatorTest, LivesUntilItsLastSampleReturns)
{
    ASSERT_EQ(S_OK, Set(2, 32));
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample *held = nullptr;
    ASSERT_EQ(S_OK, Get(&held));
    EXPECT_EQ(objectsBefore + 1, CBaseObject::ObjectsActive());
    EXPECT_EQ(1u, allocator->Release());
    allocator = nullptr;
    EXPECT_EQ(objectsBefore + 1, CBaseObject::ObjectsActive());

    BYTE *memory = nullptr;
    ASSERT_EQ(S_OK, held->GetPointer(&memory));
    std::memset(memory, 0x33, 32);
    EXPECT_EQ(0u, held->Release());
    EXPECT_EQ(objectsBefore, CBaseObject::ObjectsActive());
}

TEST_F(AllocatorTest, AnswersItsInterfacesAndRefusesForeignSamples)
{
    IUnknown *unknown = nullptr;
    ASSERT_EQ(S_OK, allocator->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)));
    IMemAllocator *again = nullptr;
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IMemAllocator, reinterpret_cast<void **>(&again)));
    EXPECT_EQ(allocator, again);
    void *other = &unknown;
    EXPECT_EQ(E_NOINTERFACE, allocator->QueryInterface(IID_IMediaSample, &other));
    EXPECT_EQ(nullptr, other);
    again->Release();
    unknown->Release();

    ASSERT_EQ(S_OK, Set(1, 8));
    ASSERT_EQ(S_OK, allocator->Commit());
    IMediaSample *sample = nullptr;
    ASSERT_EQ(S_OK, Get(&sample));
    IMemAllocator *stranger = nullptr;
    ASSERT_EQ(S_OK, CreateMemoryAllocator(&stranger));
    EXPECT_EQ(E_INVALIDARG, stranger->ReleaseBuffer(sample));
    stranger->Release();
    sample->Release();
    // Already back on the free list.
    EXPECT_EQ(E_INVALIDARG, allocator->ReleaseBuffer(sample));
}

class SampleTest : public AllocatorTest {
protected:
    void SetUp() override
    {
        AllocatorTest::SetUp();
        ASSERT_EQ(S_OK, Set(1, 100));
        ASSERT_EQ(S_OK, allocator->Commit());
        ASSERT_EQ(S_OK, Get(&sample));
    }
    void TearDown() override
    {
        if (sample)
            sample->Release();
        AllocatorTest::TearDown();
    }

    IMediaSample *sample = nullptr;
};

TEST_F(SampleTest, TimesAsSet)
{
    REFERENCE_TIME start = 0, stop = 0;
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&start, &stop));
    REFERENCE_TIME from = 400000, to = 800000;
    ASSERT_EQ(S_OK, sample->SetTime(&from, &to));
    EXPECT_EQ(S_OK, sample->GetTime(&start, &stop));
    EXPECT_EQ(from, start);
    EXPECT_EQ(to, stop);
    ASSERT_EQ(S_OK, sample->SetTime(&from, nullptr));
    EXPECT_EQ(VFW_S_NO_STOP_TIME, sample->GetTime(&start, &stop));
    EXPECT_EQ(from, start);
    EXPECT_EQ(from + 1, stop);
    ASSERT_EQ(S_OK, sample->SetTime(nullptr, nullptr));
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&start, &stop));

    LONGLONG mediaStart = 0, mediaStop = 0;
    EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, sample->GetMediaTime(&mediaStart, &mediaStop));
    LONGLONG first = 17, last = 42;
    EXPECT_EQ(E_POINTER, sample->SetMediaTime(&first, nullptr));
    ASSERT_EQ(S_OK, sample->SetMediaTime(&first, &last));
    EXPECT_EQ(S_OK, sample->GetMediaTime(&mediaStart, &mediaStop));
    EXPECT_EQ(first, mediaStart);
    EXPECT_EQ(last, mediaStop);
    ASSERT_EQ(S_OK, sample->SetMediaTime(nullptr, nullptr));
    EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, sample->GetMediaTime(&mediaStart, &mediaStop));
}

TEST_F(SampleTest, DataLengthStaysWithinTheBuffer)
{
    EXPECT_EQ(S_OK, sample->SetActualDataLength(0));
    EXPECT_EQ(0, sample->GetActualDataLength());
    EXPECT_EQ(S_OK, sample->SetActualDataLength(100));
    EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, sample->SetActualDataLength(101));
    EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, sample->SetActualDataLength(-1));
    EXPECT_EQ(100, sample->GetActualDataLength());
}

TEST_F(SampleTest, CarriesACopyOfAMediaType)
{
    AM_MEDIA_TYPE *type = reinterpret_cast<AM_MEDIA_TYPE *>(&sample);
    EXPECT_EQ(S_FALSE, sample->GetMediaType(&type));
    EXPECT_EQ(nullptr, type);

    CMediaType audio(&MEDIATYPE_Audio);
    const BYTE format[] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    ASSERT_TRUE(audio.SetFormat(format, sizeof(format)));
    ASSERT_EQ(S_OK, sample->SetMediaType(&audio));
    audio.ResetFormatBuffer();
    ASSERT_EQ(S_OK, sample->GetMediaType(&type));
    ASSERT_NE(nullptr, type);
    EXPECT_TRUE(type->majortype == MEDIATYPE_Audio);
    ASSERT_EQ(sizeof(format), type->cbFormat);
    EXPECT_EQ(0, std::memcmp(format, type->pbFormat, sizeof(format)));
    DeleteMediaType(type);

    ASSERT_EQ(S_OK, sample->SetMediaType(nullptr));
    EXPECT_EQ(S_FALSE, sample->GetMediaType(&type));
}

// Whatever its user set, a sample comes out of the allocator again without it.
TEST_F(SampleTest, ComesBackWithoutTheFormerUsersProperties)
{
    REFERENCE_TIME start = 1, stop = 2;
    LONGLONG first = 3, last = 4;
    CMediaType audio(&MEDIATYPE_Audio);
    ASSERT_EQ(S_OK, sample->SetTime(&start, &stop));
    ASSERT_EQ(S_OK, sample->SetMediaTime(&first, &last));
    ASSERT_EQ(S_OK, sample->SetMediaType(&audio));
    ASSERT_EQ(S_OK, sample->SetSyncPoint(TRUE));
    ASSERT_EQ(S_OK, sample->SetPreroll(TRUE));
    ASSERT_EQ(S_OK, sample->SetDiscontinuity(TRUE));
    ASSERT_EQ(S_OK, sample->SetActualDataLength(10));
    EXPECT_EQ(S_OK, sample->IsSyncPoint());
    EXPECT_EQ(S_OK, sample->IsPreroll());
    EXPECT_EQ(S_OK, sample->IsDiscontinuity());
    sample->Release();
    sample = nullptr;

    ASSERT_EQ(S_OK, Get(&sample));
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&start, &stop));
    EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, sample->GetMediaTime(&first, &last));
    AM_MEDIA_TYPE *type = nullptr;
    EXPECT_EQ(S_FALSE, sample->GetMediaType(&type));
    EXPECT_EQ(S_FALSE, sample->IsSyncPoint());
    EXPECT_EQ(S_FALSE, sample->IsPreroll());
    EXPECT_EQ(S_FALSE, sample->IsDiscontinuity());
    EXPECT_EQ(100, sample->GetActualDataLength());
}

// A rendered input pin that keeps the bytes of every sample it receives.
class CollectingPin : public CRenderedInputPin {
public:
    CollectingPin(CBaseFilter *filter, CCritSec *lock)
        : CRenderedInputPin(nullptr, filter, lock, nullptr, L"Input")
    {
    }

    HRESULT CheckMediaType(const CMediaType *) override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample *sample) override
    {
        HRESULT hr = CRenderedInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        BYTE *memory = nullptr;
        hr = sample->GetPointer(&memory);
        if (FAILED(hr))
            return hr;
        received.insert(received.end(), memory, memory + sample->GetActualDataLength());
        return S_OK;
    }

    // Written by the streaming thread only; read once it has ended.
    std::vector<BYTE> received;
};

class CollectingFilter : public CBaseFilter {
public:
    explicit CollectingFilter(LPUNKNOWN owner) : CBaseFilter(nullptr, owner, &lock, GUID_NULL) {}
    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override { return n == 0 ? &pin : nullptr; }

    CCritSec lock;
    CollectingPin pin{this, &lock};
};

// A test source streams through the input pin's standard allocator, as Wine's WAVE parser
// does: one buffer of one second, 40 ms samples, filled on the source's thread.
class StreamingTest : public ::testing::Test {
protected:
    StreamingTest() { owner.inner = &filter; }

    testkit::CountingOwner owner;
    CollectingFilter filter{&owner};
    // The filter and its pin counted, before any allocator exists.
    const LONG objectsBefore = CBaseObject::ObjectsActive();
    CTestSource source;
    CTestGraph graph; // after the filters it holds, so that it releases them first
};

TEST_F(StreamingTest, EveryByteArrivesInOrderThroughOneBuffer)
{
    ASSERT_EQ(S_OK, graph.AddFilter(&source, L"Source"));
    ASSERT_EQ(S_OK, graph.AddFilter(&filter, L"Receiver"));
    WAVEFORMATEX format = WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    ASSERT_EQ(S_OK, graph.ConnectDirect(source.OutputPin(), &filter.pin,
                                        TestMediaType::Wave(format).Get()));
    EXPECT_EQ(1, source.AllocatorProperties().cBuffers);
    ASSERT_EQ(S_OK, graph.Run());
    const std::vector<BYTE> second = StreamBytes(0, 176400);
    const DeliveryResult sent = source.Deliver({second, 7056, true});
    EXPECT_EQ(S_OK, sent.result);
    EXPECT_EQ(25, sent.samples);
    EXPECT_EQ(S_OK, sent.endOfStream);
    EXPECT_TRUE(filter.pin.received == second);
    ASSERT_TRUE(graph.WaitForEvent(EC_COMPLETE));
    EXPECT_EQ(static_cast<IBaseFilter *>(&filter),
              reinterpret_cast<IBaseFilter *>(graph.Events().front().param2));
    EXPECT_EQ(S_OK, graph.Stop());
    EXPECT_EQ(S_OK, source.Disconnect());
    EXPECT_EQ(objectsBefore, CBaseObject::ObjectsActive()) << "the allocator is gone";
}

// The input pin decommits the allocator when its filter stops, whatever the streaming thread
// is doing: the delivery ends, in GetBuffer or in Receive, and nothing is left behind.
TEST_F(StreamingTest, StoppingTheReceiverEndsAStreamAtAnyPoint)
{
    ASSERT_EQ(S_OK, source.Connect(&filter.pin, WaveFormat(WAVE_FORMAT_PCM, 1, 8000, 8)));
    for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(S_OK, filter.Run(0));
        ASSERT_EQ(S_OK, source.Run(0));
        source.StartDelivery({StreamBytes(round, 4000), 160, false, true});
        std::this_thread::yield();
        EXPECT_EQ(S_OK, filter.Stop());
        const DeliveryResult sent = source.WaitForDelivery();
        EXPECT_TRUE(sent.result == VFW_E_NOT_COMMITTED || sent.result == VFW_E_WRONG_STATE)
            << std::hex << sent.result;
        EXPECT_EQ(S_OK, source.Stop());
    }
    EXPECT_EQ(S_OK, source.Disconnect());
    EXPECT_EQ(objectsBefore, CBaseObject::ObjectsActive());
}

} // namespace
