// CBasePin, CBaseInputPin and CRenderedInputPin: identity and references, the connection
// protocol with its refusals and undo, type negotiation, the allocator, streaming checks,
// flushing and the end-of-stream completion rules.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "owners/CoTaskMemString.h"
#include "tests/baseclasses/TestFilter.h"

using namespace testkit;

namespace {

// Drives the input pin of a small audio-only filter through its COM interfaces and checks the
// results, call counters and reference counts that follow. The fakes around the filter count
// references without deleting themselves, so a count back at zero shows that the pin let go of its
// peer or allocator. Many tests connect the pin to a fake upstream peer first and then move the
// filter between stopped, paused and running. A connected pin needs an allocator before the filter
// can stop without an error. Two parameterized suites add a table of refused connections and a
// table of end-of-stream step sequences.
class PinTest : public ::testing::Test, public FilterFixture {
protected:
    // Base classes are constructed before members, so the fixture's filter already exists when
    // this reference binds to it.
    TestPin &pin = filter.input;
};

TEST_F(PinTest, ReferencesCountOnTheFiltersOwner)
{
    IPin *ipin = &pin;
    ipin->AddRef();
    // The pin is a member of the filter and cannot be deleted on its own, so a reference to it has
    // to keep the filter's owner alive.
    EXPECT_EQ(1, owner.refs);

    void *out = nullptr;
    ASSERT_EQ(S_OK, ipin->QueryInterface(IID_IMemInputPin, &out));
    auto *memInput = static_cast<IMemInputPin *>(out);
    EXPECT_EQ(2, owner.refs);
    ASSERT_EQ(S_OK, memInput->QueryInterface(IID_IQualityControl, &out));
    auto *quality = static_cast<IQualityControl *>(out);
    EXPECT_EQ(3, owner.refs);

    // One IUnknown whichever interface is asked.
    void *unknownFromPin = nullptr;
    void *unknownFromMemInput = nullptr;
    ASSERT_EQ(S_OK, ipin->QueryInterface(IID_IUnknown, &unknownFromPin));
    ASSERT_EQ(S_OK, memInput->QueryInterface(IID_IUnknown, &unknownFromMemInput));
    // COM clients decide whether two interfaces belong to one object by comparing their IUnknown
    // pointers, so these must be equal.
    EXPECT_EQ(unknownFromPin, unknownFromMemInput);
    // One AddRef, two interface queries and two IUnknown queries make five.
    EXPECT_EQ(5, owner.refs);
    static_cast<IUnknown *>(unknownFromPin)->Release();
    static_cast<IUnknown *>(unknownFromMemInput)->Release();

    // A non-null start value lets the null check below prove that the failed query cleared the
    // pointer. The owner could reach IBaseFilter through the filter, but the pin must not pass
    // that request on.
    out = &out;
    EXPECT_EQ(E_NOINTERFACE, ipin->QueryInterface(IID_IBaseFilter, &out));
    EXPECT_EQ(nullptr, out);

    quality->Release();
    memInput->Release();
    ipin->Release();
    EXPECT_EQ(0, owner.refs);
}

TEST_F(PinTest, DescribesItself)
{
    PIN_INFO info;
    ASSERT_EQ(S_OK, pin.QueryPinInfo(&info));
    EXPECT_EQ(static_cast<IBaseFilter *>(&filter), info.pFilter);
    EXPECT_EQ(PINDIR_INPUT, info.dir);
    EXPECT_EQ(std::wstring(L"Input"), info.achName);
    // The filter pointer in PIN_INFO carries a reference that the caller has to release.
    EXPECT_EQ(1, owner.refs);
    info.pFilter->Release();

    // Starts with the opposite direction, so the check shows that the call really wrote its
    // answer.
    PIN_DIRECTION dir = PINDIR_OUTPUT;
    EXPECT_EQ(S_OK, pin.QueryDirection(&dir));
    EXPECT_EQ(PINDIR_INPUT, dir);

    // The id string is allocated by the COM task allocator and belongs to the caller, hence a
    // wrapper in place of a raw pointer.
    CCoTaskMemString id;
    ASSERT_EQ(S_OK, pin.QueryId(id.Put()));
    EXPECT_EQ(std::wstring(L"Input"), id.Get());

    EXPECT_EQ(E_POINTER, pin.QueryPinInfo(nullptr));
    EXPECT_EQ(E_POINTER, pin.QueryDirection(nullptr));
    EXPECT_EQ(E_POINTER, pin.QueryId(nullptr));
    EXPECT_EQ(E_NOTIMPL, pin.QueryInternalConnections(nullptr, nullptr));
    EXPECT_EQ(E_NOTIMPL, pin.GetAllocatorRequirements(nullptr));
}

TEST_F(PinTest, QueryAcceptAnswersWithCheckMediaType)
{
    CMediaType audio = AudioType();
    CMediaType video = VideoType();
    EXPECT_EQ(S_OK, pin.QueryAccept(&audio));
    // CheckMediaType answers VFW_E_TYPE_NOT_ACCEPTED for video, but QueryAccept turns the refusal
    // into S_FALSE. That is a success code, so a caller has to compare with S_OK and not use
    // SUCCEEDED.
    EXPECT_EQ(S_FALSE, pin.QueryAccept(&video));
    EXPECT_EQ(E_POINTER, pin.QueryAccept(nullptr));
}

TEST_F(PinTest, AConnectionRecordsThePeerAndTheType)
{
    ASSERT_EQ(S_OK, Connect(pin, upstream));
    EXPECT_EQ(1, upstream.refs);
    EXPECT_TRUE(pin.IsConnected());
    EXPECT_EQ(1, pin.setTypeCalls);
    EXPECT_EQ(1, pin.completeCalls);
    EXPECT_EQ(0, pin.breakCalls);

    IPin *peer = nullptr;
    ASSERT_EQ(S_OK, pin.ConnectedTo(&peer));
    EXPECT_EQ(static_cast<IPin *>(&upstream), peer);
    // One reference is held by the connection and one was handed out by ConnectedTo.
    EXPECT_EQ(2, upstream.refs);
    peer->Release();

    AM_MEDIA_TYPE type;
    ASSERT_EQ(S_OK, pin.ConnectionMediaType(&type));
    EXPECT_TRUE(CMediaType(type) == AudioType());
    // The format block must be a copy. FreeMediaType below would otherwise free the block that the
    // pin still uses.
    EXPECT_NE(pin.CurrentMediaType().Format(), type.pbFormat);
    FreeMediaType(type);
}

TEST_F(PinTest, AnUnconnectedPinSaysSo)
{
    // Starts non-null so that the null afterwards shows the output is cleared on failure. The
    // media type below is filled in advance for the same reason.
    IPin *peer = &upstream;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.ConnectedTo(&peer));
    EXPECT_EQ(nullptr, peer);
    AM_MEDIA_TYPE type = AudioType();
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin.ConnectionMediaType(&type));
    EXPECT_EQ(GUID_NULL, type.majortype);
    EXPECT_EQ(nullptr, type.pbFormat);
    EXPECT_EQ(E_POINTER, pin.ConnectedTo(nullptr));
    EXPECT_EQ(E_POINTER, pin.ConnectionMediaType(nullptr));
}

// A ReceiveConnection that is refused: the result, whether the pin's steps ran, and that
// nothing of the connection stays.
struct RefusalCase {
    // Selects the branch in Attempt and also becomes the test's name suffix, so it must be unique
    // and made of characters that GoogleTest allows in names.
    const char *name;
    HRESULT expected;
    bool stepsRun; // CheckMediaType or BreakConnect reached
};

class ReceiveConnectionRefusalTest : public ::testing::TestWithParam<RefusalCase>,
                                     public FilterFixture {
protected:
    HRESULT Attempt()
    {
        std::string name = GetParam().name;
        CMediaType audio = AudioType();
        CMediaType video = VideoType();
        // Lives only until Attempt returns, so a refused connection must not keep a pointer to it.
        FakePeerPin inputPeer(PINDIR_INPUT);
        if (name == "NullPeer")
            return filter.input.ReceiveConnection(nullptr, &audio);
        if (name == "NullType")
            return filter.input.ReceiveConnection(&upstream, nullptr);
        if (name == "SameDirection")
            return filter.input.ReceiveConnection(&inputPeer, &audio);
        if (name == "TypeRefused")
            return filter.input.ReceiveConnection(&upstream, &video);
        if (name == "NotStopped") {
            // Pausing succeeds without a connection, so the state check can be reached on its own.
            // EXPECT is needed because ASSERT returns without a value and would not compile in a
            // function that returns HRESULT.
            EXPECT_EQ(S_OK, filter.Pause());
            return filter.input.ReceiveConnection(&upstream, &audio);
        }
        // No row expects this result, so a row without a branch above fails its test.
        return E_UNEXPECTED;
    }
};

TEST_P(ReceiveConnectionRefusalTest, LeavesThePinUnconnected)
{
    EXPECT_EQ(GetParam().expected, Attempt());
    EXPECT_FALSE(filter.input.IsConnected());
    EXPECT_EQ(0, upstream.refs);
    EXPECT_EQ(0, filter.input.setTypeCalls);
    EXPECT_EQ(0, filter.input.completeCalls);
    // BreakConnect is the undo step and runs even when SetMediaType and CompleteConnect were not
    // reached, so an override must cope with having nothing to undo. Null arguments and a filter
    // that is not stopped are refused earlier, without it.
    EXPECT_EQ(GetParam().stepsRun ? 1 : 0, filter.input.breakCalls);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveConnectionRefusalTest,
                         ::testing::Values(RefusalCase{"NullPeer", E_POINTER, false},
                                           RefusalCase{"NullType", E_POINTER, false},
                                           RefusalCase{"NotStopped", VFW_E_NOT_STOPPED, false},
                                           RefusalCase{"SameDirection", VFW_E_INVALID_DIRECTION, true},
                                           RefusalCase{"TypeRefused", VFW_E_TYPE_NOT_ACCEPTED, true}),
                         [](const ::testing::TestParamInfo<RefusalCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(PinTest, ASecondConnectionIsRefusedAndTheFirstStays)
{
    ASSERT_EQ(S_OK, Connect(pin, upstream));
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, Connect(pin, secondUpstream));
    EXPECT_EQ(0, secondUpstream.refs);
    EXPECT_EQ(pin.GetConnected(), static_cast<IPin *>(&upstream));
    // Still one call, so the second attempt was refused before it could overwrite the type of the
    // live connection.
    EXPECT_EQ(1, pin.setTypeCalls);
}

TEST_F(PinTest, AFailedSetMediaTypeUndoesTheConnection)
{
    // TestPin returns this failure in place of calling the base class. CompleteConnect is then
    // skipped, BreakConnect runs once and the peer's reference is dropped.
    pin.setTypeResult = E_OUTOFMEMORY;
    EXPECT_EQ(E_OUTOFMEMORY, Connect(pin, upstream));
    EXPECT_FALSE(pin.IsConnected());
    EXPECT_EQ(0, upstream.refs);
    EXPECT_EQ(0, pin.completeCalls);
    EXPECT_EQ(1, pin.breakCalls);
}

TEST_F(PinTest, AFailedCompleteConnectUndoesTheConnection)
{
    // Here SetMediaType has already succeeded, so the undo has to cover a connection that was
    // almost finished.
    pin.completeResult = E_UNEXPECTED;
    EXPECT_EQ(E_UNEXPECTED, Connect(pin, upstream));
    EXPECT_FALSE(pin.IsConnected());
    EXPECT_EQ(0, upstream.refs);
    EXPECT_EQ(1, pin.breakCalls);

    // The pin connects again afterwards.
    pin.completeResult = S_OK;
    EXPECT_EQ(S_OK, Connect(pin, upstream));
}

TEST_F(PinTest, DisconnectWorksOnlyWhileStopped)
{
    ASSERT_EQ(S_OK, Connect(pin, upstream));
    // Without an allocator the Stop below would answer VFW_E_NO_ALLOCATOR.
    ASSERT_EQ(S_OK, pin.NotifyAllocator(&allocator, FALSE));
    ASSERT_EQ(S_OK, filter.Pause());
    EXPECT_EQ(VFW_E_NOT_STOPPED, pin.Disconnect());
    EXPECT_TRUE(pin.IsConnected());
    ASSERT_EQ(S_OK, filter.Stop());

    EXPECT_EQ(S_OK, pin.Disconnect());
    EXPECT_FALSE(pin.IsConnected());
    EXPECT_EQ(0, upstream.refs);
    // Only the disconnect made while stopped reached BreakConnect; the one refused while paused
    // did not.
    EXPECT_EQ(1, pin.breakCalls);
    // Disconnecting an unconnected pin is no error, and it does not run BreakConnect a second
    // time.
    EXPECT_EQ(S_FALSE, pin.Disconnect());
    EXPECT_EQ(1, pin.breakCalls);
}

TEST_F(PinTest, AFailedBreakConnectKeepsTheConnection)
{
    ASSERT_EQ(S_OK, Connect(pin, upstream));
    pin.breakResult = E_FAIL;
    EXPECT_EQ(E_FAIL, pin.Disconnect());
    EXPECT_TRUE(pin.IsConnected());
    // The pin still holds the peer when the test ends, which works because the fixture declares
    // the peers before the filter and so destroys them after it.
    EXPECT_EQ(1, upstream.refs);
}

TEST_F(PinTest, DisconnectDecommitsAndReleasesTheAllocator)
{
    ASSERT_EQ(S_OK, Connect(pin, upstream));
    ASSERT_EQ(S_OK, pin.NotifyAllocator(&allocator, TRUE));
    EXPECT_TRUE(pin.IsReadOnly());
    EXPECT_EQ(1, allocator.refs);

    // A failing Decommit stops the disconnect halfway, and the pin must then keep both its peer
    // and its allocator so that the call can be repeated.
    allocator.decommitResult = VFW_E_BUFFERS_OUTSTANDING;
    EXPECT_EQ(VFW_E_BUFFERS_OUTSTANDING, pin.Disconnect());
    EXPECT_TRUE(pin.IsConnected());
    EXPECT_EQ(1, allocator.refs);

    allocator.decommitResult = S_OK;
    EXPECT_EQ(S_OK, pin.Disconnect());
    // One decommit from the refused attempt and one from the successful attempt.
    EXPECT_EQ(2, allocator.decommits);
    EXPECT_EQ(0, allocator.refs);
}

TEST_F(PinTest, NotifyAllocatorReplacesTheAllocator)
{
    ASSERT_EQ(S_OK, pin.NotifyAllocator(&allocator, FALSE));
    ASSERT_EQ(S_OK, pin.NotifyAllocator(&secondAllocator, FALSE));
    // The replaced allocator is released when the new one is stored.
    EXPECT_EQ(0, allocator.refs);
    EXPECT_EQ(1, secondAllocator.refs);

    IMemAllocator *got = nullptr;
    ASSERT_EQ(S_OK, pin.GetAllocator(&got));
    EXPECT_EQ(static_cast<IMemAllocator *>(&secondAllocator), got);
    // One reference is held by the pin and one was handed out by GetAllocator.
    EXPECT_EQ(2, secondAllocator.refs);
    got->Release();
    EXPECT_EQ(E_POINTER, pin.NotifyAllocator(nullptr, FALSE));
    EXPECT_EQ(E_POINTER, pin.GetAllocator(nullptr));
}

TEST_F(PinTest, GetAllocatorCreatesOneStandardAllocator)
{
    IMemAllocator *first = nullptr;
    IMemAllocator *again = nullptr;
    ASSERT_EQ(S_OK, pin.GetAllocator(&first));
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(S_OK, pin.GetAllocator(&again));
    // The first call stores the allocator it creates, and later calls return the same one. Each
    // call hands out its own reference, so both pointers are released.
    EXPECT_EQ(first, again);
    again->Release();
    first->Release();
}

TEST_F(PinTest, InactiveNeedsAnAllocator)
{
    ASSERT_EQ(S_OK, Connect(pin, upstream));
    ASSERT_EQ(S_OK, filter.Pause());
    EXPECT_EQ(VFW_E_NO_ALLOCATOR, filter.Stop());
    // The error is reported, but the filter reaches the stopped state all the same.
    EXPECT_EQ(State_Stopped, filter.State());

    ASSERT_EQ(S_OK, pin.NotifyAllocator(&allocator, FALSE));
    ASSERT_EQ(S_OK, filter.Pause());
    // Leaves a flush open across the stop. The pin must clear its flushing flag even though
    // Decommit fails, or Receive would go on answering S_FALSE in the next session.
    ASSERT_EQ(S_OK, pin.BeginFlush());
    allocator.decommitResult = E_FAIL;
    EXPECT_EQ(E_FAIL, filter.Stop());
    EXPECT_EQ(1, allocator.decommits);
    EXPECT_FALSE(pin.IsFlushing());
}

TEST_F(PinTest, TypeNegotiationTriesTheReceiversTypesFirst)
{
    // As connector (the role of an output pin), with a receiver that offers video then audio.
    FakePeerPin &receiver = upstream;
    // Video comes first so that the order shows in the check count. Video is refused as check one
    // and audio is taken as check two. Had the pin's own list gone first, its audio type would
    // have matched at once and the count would be one.
    receiver.offered = {VideoType(), AudioType()};
    pin.preferred = {AudioType()};
    ASSERT_EQ(S_OK, pin.Connect(&receiver, nullptr));
    ASSERT_EQ(1u, receiver.received.size());
    EXPECT_TRUE(receiver.received[0] == AudioType());
    EXPECT_EQ(2, pin.checkTypeCalls); // video refused, audio taken
    EXPECT_EQ(static_cast<IPin *>(&receiver), pin.GetConnected());
    EXPECT_EQ(S_OK, pin.Disconnect());
    EXPECT_EQ(0, receiver.refs);
}

TEST_F(PinTest, TypeNegotiationFallsBackOnThePinsOwnTypes)
{
    FakePeerPin &receiver = upstream;
    receiver.offered = {VideoType()};
    // Only the major type is set, so this is a pattern for candidates to match and not a type to
    // connect with. The receiver offers just video and the pin has no types yet, so nothing fits
    // and the receiver is not even asked.
    CMediaType partial(&MEDIATYPE_Audio);
    EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, pin.Connect(&receiver, &partial));
    EXPECT_TRUE(receiver.received.empty());

    CMediaType withFormat = AudioType();
    // A subtype other than that of AudioType shows that the type received below came from the
    // pin's own list.
    withFormat.SetSubtype(&MEDIASUBTYPE_IEEE_FLOAT);
    pin.preferred = {withFormat};
    ASSERT_EQ(S_OK, pin.Connect(&receiver, &partial));
    ASSERT_EQ(1u, receiver.received.size());
    EXPECT_TRUE(receiver.received[0] == withFormat);
}

TEST_F(PinTest, AFailingReceiverLeavesTheConnectorUnconnected)
{
    // Uses the second peer, so the first is still unused for the successful connection further
    // down.
    FakePeerPin &receiver = secondUpstream;
    receiver.receiveResult = VFW_E_NO_ALLOCATOR;
    CMediaType audio = AudioType();
    EXPECT_EQ(VFW_E_NO_ALLOCATOR, pin.Connect(&receiver, &audio));
    EXPECT_FALSE(pin.IsConnected());
    EXPECT_EQ(0, receiver.refs);
    // The connector had already taken its own steps when the receiver refused, so it has to undo
    // them.
    EXPECT_EQ(1, pin.breakCalls);

    EXPECT_EQ(E_POINTER, pin.Connect(nullptr, &audio));
    ASSERT_EQ(S_OK, Connect(pin, upstream));
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, pin.Connect(&receiver, &audio));
}

TEST_F(PinTest, ThePinsEnumeratorYieldsItsPreferredTypes)
{
    IEnumMediaTypes *types = nullptr;
    ASSERT_EQ(S_OK, pin.EnumMediaTypes(&types));
    // The enumerator keeps the pin alive, and the pin's references land on the owner.
    EXPECT_EQ(1, owner.refs);
    AM_MEDIA_TYPE *got[2] = {};
    // A non-zero start value shows that the count is written even when nothing is fetched.
    ULONG fetched = 9;
    EXPECT_EQ(S_FALSE, types->Next(2, got, &fetched));
    EXPECT_EQ(0u, fetched);

    // The list was empty when the enumerator was created, so finding both types after Reset shows
    // that they are not a snapshot from creation time.
    pin.preferred = {AudioType(), VideoType()};
    ASSERT_EQ(S_OK, types->Reset());
    ASSERT_EQ(S_OK, types->Next(2, got, &fetched));
    ASSERT_EQ(2u, fetched);
    EXPECT_TRUE(CMediaType(*got[0]) == AudioType());
    EXPECT_TRUE(CMediaType(*got[1]) == VideoType());
    // Each fetched type is an allocated copy that the caller has to free.
    DeleteMediaType(got[0]);
    DeleteMediaType(got[1]);

    ASSERT_EQ(S_OK, types->Reset());
    EXPECT_EQ(S_OK, types->Skip(1));
    // The clone starts at the original's position, index 1, and then moves on its own. The
    // original can skip only one of two items and answers S_FALSE, while the clone still yields
    // the video type at index 1.
    IEnumMediaTypes *clone = nullptr;
    ASSERT_EQ(S_OK, types->Clone(&clone));
    EXPECT_EQ(S_FALSE, types->Skip(2));
    ASSERT_EQ(S_OK, clone->Next(1, got, nullptr));
    EXPECT_TRUE(CMediaType(*got[0]) == VideoType());
    DeleteMediaType(got[0]);
    // The fetched count may be null only when one item is asked for, since a caller could not
    // otherwise tell how many entries were filled.
    EXPECT_EQ(E_INVALIDARG, clone->Next(2, got, nullptr));
    clone->Release();
    types->Release();
    EXPECT_EQ(0, owner.refs);
}

TEST_F(PinTest, ReceiveChecksTheSampleAndTheStreamingState)
{
    FakeSample sample;
    ASSERT_EQ(S_OK, Connect(pin, upstream));
    ASSERT_EQ(S_OK, pin.NotifyAllocator(&allocator, FALSE));
    EXPECT_EQ(E_POINTER, pin.Receive(nullptr));
    EXPECT_EQ(VFW_E_WRONG_STATE, pin.Receive(&sample));

    ASSERT_EQ(S_OK, filter.Pause());
    EXPECT_EQ(S_OK, pin.Receive(&sample));
    ASSERT_EQ(S_OK, pin.BeginFlush());
    EXPECT_EQ(S_FALSE, pin.Receive(&sample));
    ASSERT_EQ(S_OK, pin.EndFlush());
    pin.SetRunTimeError();
    EXPECT_EQ(VFW_E_RUNTIME_ERROR, pin.Receive(&sample));
    // Stopping and running again must clear the run-time error, or the pin would refuse samples
    // for good.
    ASSERT_EQ(S_OK, filter.Stop());
    ASSERT_EQ(S_OK, filter.Run(0));
    EXPECT_EQ(S_OK, pin.Receive(&sample));
    // TestPin records a sample only after the base class accepted it. That happened once after
    // Pause and once after the restart; the refused calls left no trace.
    EXPECT_EQ(2u, pin.receivedSamples.size());
}

TEST_F(PinTest, ReceiveMultipleStopsAtTheFirstResultOtherThanOk)
{
    ASSERT_EQ(S_OK, Connect(pin, upstream));
    ASSERT_EQ(S_OK, filter.Run(0));
    FakeSample samples[3];
    IMediaSample *list[3] = {&samples[0], &samples[1], &samples[2]};
    LONG processed = -1;

    // The first sample succeeds and the second fails, so processed is 1 and the third is not
    // delivered. The recorded list holds two because TestPin stores a sample before it returns the
    // chosen result.
    pin.receiveResults = {S_OK, E_FAIL};
    EXPECT_EQ(E_FAIL, pin.ReceiveMultiple(list, 3, &processed));
    EXPECT_EQ(1, processed);
    EXPECT_EQ((std::vector<IMediaSample *>{list[0], list[1]}), pin.receivedSamples);

    // S_FALSE is a success code but ends the batch too, here with no sample processed.
    pin.receiveResults = {S_FALSE};
    EXPECT_EQ(S_FALSE, pin.ReceiveMultiple(list, 3, &processed));
    EXPECT_EQ(0, processed);

    // The chosen results are used up, and TestPin then answers S_OK for each sample.
    EXPECT_EQ(S_OK, pin.ReceiveMultiple(list, 3, &processed));
    EXPECT_EQ(3, processed);
    EXPECT_EQ(S_OK, pin.ReceiveMultiple(list, 0, &processed));
    EXPECT_EQ(0, processed);
    EXPECT_EQ(E_POINTER, pin.ReceiveMultiple(nullptr, 1, &processed));
}

TEST_F(PinTest, AnInputOnlyFilterMayBlockAndQualityNotesAreAccepted)
{
    // Both pins of the test filter are inputs, so there is no downstream pin to ask and the answer
    // is that Receive may block.
    EXPECT_EQ(S_OK, pin.ReceiveCanBlock());
    Quality q = {Famine, 1000, 0, 0};
    EXPECT_EQ(E_POINTER, pin.Notify(nullptr, q));
    EXPECT_EQ(S_OK, pin.Notify(&filter, q));
    EXPECT_EQ(S_OK, pin.SetSink(nullptr));
    EXPECT_EQ(S_OK, pin.NewSegment(0, 10, 1.0));
}

// End of stream, flushing and state changes in order, and the EC_COMPLETE events they raise.
struct EndOfStreamCase {
    const char *name;
    std::vector<std::string> steps;
    std::vector<HRESULT> endOfStreamResults; // of the "EndOfStream" steps, in order
    size_t expectedEvents;
};

class EndOfStreamTest : public ::testing::TestWithParam<EndOfStreamCase>, public FilterFixture {
protected:
    // Connects the pin so that it takes part in streaming, gives it an allocator so that a Stop
    // step succeeds, and joins the graph so that EC_COMPLETE has a sink to reach.
    void SetUp() override
    {
        ASSERT_EQ(S_OK, Connect(filter.input, upstream));
        ASSERT_EQ(S_OK, filter.input.NotifyAllocator(&allocator, FALSE));
        ASSERT_EQ(S_OK, filter.JoinFilterGraph(&graph, L"Test"));
    }

    // Returns only the EndOfStream results, as these differ between rows. Other calls must succeed
    // and are checked on the spot, and a misspelt step fails the test.
    std::vector<HRESULT> Play()
    {
        std::vector<HRESULT> results;
        for (const std::string &step : GetParam().steps) {
            if (step == "EndOfStream")
                results.push_back(filter.input.EndOfStream());
            else if (step == "Pause")
                EXPECT_EQ(S_OK, filter.Pause());
            else if (step == "Run")
                EXPECT_EQ(S_OK, filter.Run(0));
            else if (step == "Stop")
                EXPECT_EQ(S_OK, filter.Stop());
            else if (step == "BeginFlush")
                EXPECT_EQ(S_OK, filter.input.BeginFlush());
            else if (step == "EndFlush")
                EXPECT_EQ(S_OK, filter.input.EndFlush());
            else if (step == "RunTimeError")
                filter.input.SetRunTimeError();
            else
                ADD_FAILURE() << "unknown step " << step;
        }
        return results;
    }
};

TEST_P(EndOfStreamTest, RaisesEcCompleteOncePerEndOfStreamWhileRunning)
{
    EXPECT_EQ(GetParam().endOfStreamResults, Play());
    ASSERT_EQ(GetParam().expectedEvents, graph.events.size());
    for (const FakeGraph::Event &event : graph.events) {
        EXPECT_EQ(EC_COMPLETE, event.code);
        EXPECT_EQ(S_OK, event.param1);
        // The cast goes through IBaseFilter because the object has several bases and their
        // addresses can differ. The receiver of the event compares or uses exactly this interface
        // pointer.
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter *>(&filter)), event.param2);
    }
}

// An end of stream that arrives while paused is kept and reported by the next Run. Pausing does
// not forget it either: Run, EndOfStream raises one event, and Pause, Run raises a second.
// Repeating EndOfStream alone adds none. A flush does forget it, so the end after the flush raises
// its own event and the total is two. Going through Stop drops a pending end, so the next Run
// stays silent.
const EndOfStreamCase kEndOfStream[] = {
    {"WhileRunning", {"Run", "EndOfStream"}, {S_OK}, 1},
    {"TwiceWhileRunning", {"Run", "EndOfStream", "EndOfStream"}, {S_OK, S_OK}, 1},
    {"WhilePausedThenRun", {"Pause", "EndOfStream", "Run"}, {S_OK}, 1},
    {"WhilePausedOnly", {"Pause", "EndOfStream"}, {S_OK}, 0},
    {"RunPauseRunAfterCompletion", {"Run", "EndOfStream", "Pause", "Run"}, {S_OK}, 2},
    {"WhileStopped", {"EndOfStream", "Run"}, {VFW_E_WRONG_STATE}, 0},
    {"WhileFlushing", {"Run", "BeginFlush", "EndOfStream", "EndFlush"}, {S_FALSE}, 0},
    {"AgainAfterAFlush", {"Run", "EndOfStream", "BeginFlush", "EndFlush", "EndOfStream"},
     {S_OK, S_OK}, 2},
    {"PendingEndForgottenByANewRun", {"Pause", "EndOfStream", "Stop", "Run"}, {S_OK}, 0},
    {"AfterARunTimeError", {"Run", "RunTimeError", "EndOfStream"}, {VFW_E_RUNTIME_ERROR}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, EndOfStreamTest, ::testing::ValuesIn(kEndOfStream),
                         [](const ::testing::TestParamInfo<EndOfStreamCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(PinTest, AnEndOfStreamArrivingWhileTheFilterStartsRunningCompletes)
{
    ASSERT_EQ(S_OK, Connect(pin, upstream));
    ASSERT_EQ(S_OK, filter.JoinFilterGraph(&graph, L"Test"));
    // Paused first, because EndOfStream is refused in the stopped state.
    ASSERT_EQ(S_OK, filter.Pause());

    // The end of stream comes on the streaming thread after the pin's Run has looked for one
    // and before the filter's state is running.
    std::thread streaming;
    // Declared outside the callback because the streaming thread may write it after the callback
    // has returned.
    HRESULT endResult = E_UNEXPECTED;
    pin.onRun = [&] {
        streaming = std::thread([&] { endResult = pin.EndOfStream(); });
        // Holds Run inside the gap until the end of stream is recorded. The filter's lock is held
        // here, so the loop can end only if EndOfStream sets its flag without waiting for that
        // lock.
        while (!pin.AtEndOfStream())
            std::this_thread::yield();
    };
    // An EXPECT and not an ASSERT, since returning early would destroy a joinable thread and
    // terminate the program.
    EXPECT_EQ(S_OK, filter.Run(0));
    // The result may be read only after the thread has finished writing it.
    streaming.join();
    EXPECT_EQ(S_OK, endResult);
    // Exactly one event: the completion is neither lost between the two threads nor raised by
    // both.
    EXPECT_EQ(1u, graph.events.size());
}

} // namespace
