// CBaseOutputPin: the allocator an output pin decides at a connection (the input pin's, sized
// by its requirements, else one of its own), its commit and decommit with the filter's state,
// its release at the disconnection, and delivery to the input pin.
#include <vector>

#include <gtest/gtest.h>

#include "tests/baseclasses/TestFilter.h"

using namespace testkit;

namespace {

// The input side of a connection: IPin and IMemInputPin, with the allocator, the requirements
// and the answer to NotifyAllocator a test chooses, recording what reaches it.
class FakeMemInputPin : public FakePeerPin, public IMemInputPin {
public:
    FakeMemInputPin() : FakePeerPin(PINDIR_INPUT) { CreateMemoryAllocator(offered.Put()); }

    ComPtr<IMemAllocator> offered;          // what GetAllocator hands out
    bool offersAllocator = true;
    bool statesRequirements = true;
    ALLOCATOR_PROPERTIES requirements{3, 1000, 16, 0};
    HRESULT notifyResult = S_OK;            // for the offered allocator; another is taken
    std::vector<IMemAllocator *> notified;  // without references
    std::vector<LONG> received;             // the data length of each sample
    int endsOfStream = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IID_IMemInputPin)
            return GetInterface(static_cast<IMemInputPin *>(this), ppv);
        return FakePeerPin::QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return FakePeerPin::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return FakePeerPin::Release(); }
    STDMETHODIMP EndOfStream() override
    {
        ++endsOfStream;
        return S_OK;
    }

    STDMETHODIMP GetAllocator(IMemAllocator **allocator) override
    {
        if (!offersAllocator)
            return VFW_E_NO_ALLOCATOR;
        *allocator = offered.Copy();
        return S_OK;
    }
    STDMETHODIMP NotifyAllocator(IMemAllocator *allocator, BOOL) override
    {
        notified.push_back(allocator);
        return allocator == offered.Get() ? notifyResult : S_OK;
    }
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES *props) override
    {
        if (!statesRequirements)
            return E_NOTIMPL;
        *props = requirements;
        return S_OK;
    }
    STDMETHODIMP Receive(IMediaSample *sample) override
    {
        received.push_back(sample->GetActualDataLength());
        return S_OK;
    }
    STDMETHODIMP ReceiveMultiple(IMediaSample **, LONG, LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }
};

// An output pin that records every DecideBufferSize and sizes the allocator with the request,
// or fails as the test chooses.
class TestOutputPin : public CBaseOutputPin {
public:
    TestOutputPin(CBaseFilter *filter, CCritSec *lock) : CBaseOutputPin(nullptr, filter, lock, nullptr, L"Output") {}

    struct Decision {
        IMemAllocator *allocator; // without a reference
        ALLOCATOR_PROPERTIES request;
    };
    std::vector<Decision> decisions;
    // Fails the sizing of the first allocator offered, or of every one.
    bool failFirst = false;
    bool failAll = false;

    HRESULT CheckMediaType(const CMediaType *pmt) override
    {
        return *pmt->Type() == MEDIATYPE_Audio ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT DecideBufferSize(IMemAllocator *allocator, ALLOCATOR_PROPERTIES *request) override
    {
        decisions.push_back({allocator, *request});
        if (failAll || (failFirst && decisions.size() == 1))
            return E_OUTOFMEMORY;
        ALLOCATOR_PROPERTIES granted{};
        ALLOCATOR_PROPERTIES asked = *request;
        asked.cBuffers = asked.cBuffers > 0 ? asked.cBuffers : 1;
        asked.cbBuffer = asked.cbBuffer > 0 ? asked.cbBuffer : 512;
        return allocator->SetProperties(&asked, &granted);
    }
};

class OutputFilter : public CBaseFilter {
public:
    explicit OutputFilter(LPUNKNOWN owner) : CBaseFilter(nullptr, owner, &lock, GUID_NULL), output(this, &lock) {}
    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override { return n == 0 ? &output : nullptr; }

    CCritSec lock;
    TestOutputPin output;
};

class OutputPinTest : public ::testing::Test {
protected:
    OutputPinTest() { owner.inner = &filter; }

    HRESULT Connect()
    {
        CMediaType type = AudioType();
        return pin.Connect(&input, &type);
    }

    FakeMemInputPin input;
    CountingOwner owner;
    OutputFilter filter{&owner};
    TestOutputPin &pin = filter.output;
};

TEST_F(OutputPinTest, TakesTheInputPinsAllocatorSizedByItsRequirements)
{
    ASSERT_EQ(S_OK, Connect());
    ASSERT_EQ(1u, pin.decisions.size());
    EXPECT_EQ(input.offered.Get(), pin.decisions[0].allocator);
    const ALLOCATOR_PROPERTIES &request = pin.decisions[0].request;
    EXPECT_EQ(3, request.cBuffers);
    EXPECT_EQ(1000, request.cbBuffer);
    EXPECT_EQ(16, request.cbAlign);
    ASSERT_EQ(1u, input.notified.size());
    EXPECT_EQ(input.offered.Get(), input.notified[0]);

    ALLOCATOR_PROPERTIES granted{};
    ASSERT_EQ(S_OK, input.offered->GetProperties(&granted));
    EXPECT_EQ(3, granted.cBuffers);
    EXPECT_GE(granted.cbBuffer, 1000);
}

TEST_F(OutputPinTest, WithoutRequirementsTheRequestIsEmptyWithAnAlignmentOfOne)
{
    input.statesRequirements = false;
    ASSERT_EQ(S_OK, Connect());
    ASSERT_EQ(1u, pin.decisions.size());
    const ALLOCATOR_PROPERTIES &request = pin.decisions[0].request;
    EXPECT_EQ(0, request.cBuffers);
    EXPECT_EQ(0, request.cbBuffer);
    EXPECT_EQ(1, request.cbAlign);
    EXPECT_EQ(0, request.cbPrefix);
}

// Whatever fails with the input pin's allocator, the pin's own is sized and handed over.
struct FallBack {
    const char *name;
    bool offersAllocator;
    bool failFirstSizing;
    HRESULT notifyResult;
};
const FallBack kFallBacks[] = {
    {"NoAllocatorOffered", false, false, S_OK},
    {"OfferedOneCannotBeSized", true, true, S_OK},
    {"OfferedOneRefusedBack", true, false, E_FAIL},
};

class OutputPinFallBackTest : public OutputPinTest, public ::testing::WithParamInterface<FallBack> {};

TEST_P(OutputPinFallBackTest, ToItsOwnAllocator)
{
    input.offersAllocator = GetParam().offersAllocator;
    pin.failFirst = GetParam().failFirstSizing;
    input.notifyResult = GetParam().notifyResult;
    ASSERT_EQ(S_OK, Connect());
    ASSERT_FALSE(pin.decisions.empty());
    IMemAllocator *own = pin.decisions.back().allocator;
    EXPECT_NE(input.offered.Get(), own);
    ASSERT_FALSE(input.notified.empty());
    EXPECT_EQ(own, input.notified.back());
    EXPECT_TRUE(pin.IsConnected());

    // The own allocator is the one delivery draws from.
    ASSERT_EQ(S_OK, filter.Pause());
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(S_OK, pin.GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0));
    ComPtr<IMediaSample> offeredSample;
    EXPECT_EQ(VFW_E_NOT_COMMITTED, input.offered->GetBuffer(offeredSample.Put(), nullptr, nullptr, 0));
    sample.Reset();
    EXPECT_EQ(S_OK, filter.Stop());
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputPinFallBackTest, ::testing::ValuesIn(kFallBacks),
                         [](const ::testing::TestParamInfo<FallBack> &info) { return info.param.name; });

TEST_F(OutputPinTest, AConnectionWithoutAnAllocatorIsUndone)
{
    pin.failAll = true;
    EXPECT_EQ(E_OUTOFMEMORY, Connect());
    EXPECT_EQ(2u, pin.decisions.size()); // the offered allocator, then its own
    EXPECT_FALSE(pin.IsConnected());
    EXPECT_EQ(1, input.disconnects);
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.DeliverEndOfStream());
}

TEST_F(OutputPinTest, TheAllocatorIsCommittedWhileActiveAndDeliveryReachesTheInputPin)
{
    ASSERT_EQ(S_OK, Connect());
    ComPtr<IMediaSample> sample;
    EXPECT_EQ(VFW_E_NOT_COMMITTED, pin.GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0));

    ASSERT_EQ(S_OK, filter.Pause());
    ASSERT_EQ(S_OK, pin.GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0));
    ASSERT_EQ(S_OK, sample->SetActualDataLength(4));
    EXPECT_EQ(S_OK, pin.Deliver(sample.Get()));
    EXPECT_EQ(std::vector<LONG>{4}, input.received);
    EXPECT_EQ(S_OK, pin.DeliverEndOfStream());
    EXPECT_EQ(1, input.endsOfStream);
    sample.Reset();

    ASSERT_EQ(S_OK, filter.Stop());
    EXPECT_EQ(VFW_E_NOT_COMMITTED, pin.GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0));
}

TEST_F(OutputPinTest, TheDisconnectionReleasesTheAllocatorAndTheInputPin)
{
    ASSERT_EQ(S_OK, Connect());
    const LONG inputReferences = input.refs;
    ASSERT_EQ(S_OK, pin.Disconnect());
    EXPECT_FALSE(pin.IsConnected());
    EXPECT_LT(input.refs, inputReferences);
    EXPECT_EQ(0, input.refs);
    ComPtr<IMediaSample> sample;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.Deliver(nullptr));
    // An output pin is asked nothing of what travels downstream.
    EXPECT_EQ(E_UNEXPECTED, pin.BeginFlush());
    EXPECT_EQ(E_UNEXPECTED, pin.EndFlush());
    EXPECT_EQ(E_UNEXPECTED, pin.EndOfStream());
}

} // namespace
