// CPosPassThru: IMediaSeeking and IMediaPosition of a filter's input pin, forwarded to the
// output pin connected to it (a test source), found afresh at each call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/baseclasses/TestFilter.h"
#include "tests/support/TestSource.h"

using namespace testkit;

namespace {

// The interfaces a call goes through, and the arguments it passes.
struct Target {
    // Set to the pass-through's interfaces or to the source's own, so one table entry can make the
    // same call by either route.
    IMediaSeeking *seeking = nullptr;
    IMediaPosition *position = nullptr;
    // One Target serves all the calls of a test, so the direct call and the forwarded one pass the
    // same addresses.
    LONGLONG first = 0;
    LONGLONG second = 0;
    DWORD flags = 0;
    GUID format = GUID_NULL;
    double rate = 0;
    REFTIME time = 0;
    LONG answer = 0;
};

// The name does two jobs: it becomes the test's suffix, so it must be unique and a valid
// identifier, and the call the source records must begin with it. The call is a plain function
// pointer, so its lambda can capture nothing and takes all it needs from Target.
struct Call {
    const char *name;
    HRESULT (*call)(Target &);
};

// A method added to either interface needs a row here, or its forwarding goes untested. The name
// must be spelled exactly as the source records it.
const Call kCalls[] = {
    {"GetCapabilities", [](Target &t) { return t.seeking->GetCapabilities(&t.flags); }},
    {"CheckCapabilities", [](Target &t) { return t.seeking->CheckCapabilities(&t.flags); }},
    {"IsFormatSupported",
     [](Target &t) { return t.seeking->IsFormatSupported(&TIME_FORMAT_FRAME); }},
    {"QueryPreferredFormat", [](Target &t) { return t.seeking->QueryPreferredFormat(&t.format); }},
    {"GetTimeFormat", [](Target &t) { return t.seeking->GetTimeFormat(&t.format); }},
    {"IsUsingTimeFormat",
     [](Target &t) { return t.seeking->IsUsingTimeFormat(&TIME_FORMAT_BYTE); }},
    {"SetTimeFormat", [](Target &t) { return t.seeking->SetTimeFormat(&TIME_FORMAT_SAMPLE); }},
    {"GetDuration", [](Target &t) { return t.seeking->GetDuration(&t.first); }},
    {"GetStopPosition", [](Target &t) { return t.seeking->GetStopPosition(&t.first); }},
    {"GetCurrentPosition", [](Target &t) { return t.seeking->GetCurrentPosition(&t.second); }},
    {"ConvertTimeFormat",
     [](Target &t) {
         // The two formats differ, so a pass-through that swapped them would not make the same
         // call as the direct one.
         return t.seeking->ConvertTimeFormat(&t.first, &TIME_FORMAT_MEDIA_TIME, 123456789,
                                             &TIME_FORMAT_BYTE);
     }},
    {"SetPositions",
     [](Target &t) {
         // Different flags for the current and the stop position, so that exchanging the two pairs
         // would change the call.
         return t.seeking->SetPositions(&t.first, AM_SEEKING_AbsolutePositioning, &t.second,
                                        AM_SEEKING_NoPositioning);
     }},
    {"GetPositions", [](Target &t) { return t.seeking->GetPositions(&t.first, &t.second); }},
    {"GetAvailable", [](Target &t) { return t.seeking->GetAvailable(&t.second, &t.first); }},
    {"SetRate", [](Target &t) { return t.seeking->SetRate(1.5); }},
    {"GetRate", [](Target &t) { return t.seeking->GetRate(&t.rate); }},
    {"GetPreroll", [](Target &t) { return t.seeking->GetPreroll(&t.first); }},
    {"get_Duration", [](Target &t) { return t.position->get_Duration(&t.time); }},
    {"put_CurrentPosition", [](Target &t) { return t.position->put_CurrentPosition(2.25); }},
    {"get_CurrentPosition", [](Target &t) { return t.position->get_CurrentPosition(&t.time); }},
    {"get_StopTime", [](Target &t) { return t.position->get_StopTime(&t.time); }},
    {"put_StopTime", [](Target &t) { return t.position->put_StopTime(7.5); }},
    {"get_PrerollTime", [](Target &t) { return t.position->get_PrerollTime(&t.time); }},
    {"put_PrerollTime", [](Target &t) { return t.position->put_PrerollTime(0.125); }},
    {"put_Rate", [](Target &t) { return t.position->put_Rate(0.5); }},
    {"get_Rate", [](Target &t) { return t.position->get_Rate(&t.rate); }},
    {"CanSeekForward", [](Target &t) { return t.position->CanSeekForward(&t.answer); }},
    {"CanSeekBackward", [](Target &t) { return t.position->CanSeekBackward(&t.answer); }},
};

// Distinct from every answer the pass-through makes itself.
constexpr HRESULT kUpstreamAnswer = static_cast<HRESULT>(0x80041234);

// A pass-through for the test filter's input pin, and test sources to connect to that pin.
// The sources are declared after the filter, so they go first and disconnect it.
class PassThruTest : public ::testing::Test, public FilterFixture {
protected:
    // The owner has to exist before the pass-through, which takes its address, so the link back
    // can be made only here, when both are constructed.
    PassThruTest() { passOwner.inner = &passThru; }

    // A plain conversion to the interface, not a QueryInterface: no reference is taken and none is
    // to be released.
    IMediaSeeking *Seeking() { return &passThru; }
    IMediaPosition *Position() { return &passThru; }

    // Members are initialised in the order they are declared. This one comes before passThru and
    // after the base with the filter, so the filter is in the count and the pass-through is not.
    LONG objectsBefore = CBaseObject::ObjectsActive();
    CountingOwner passOwner; // the pass-through's controlling IUnknown
    // Must stay above passThru, whose constructor is given its address: declared below, its
    // initialiser would overwrite what the constructor reported.
    HRESULT constructed = S_OK;
    CPosPassThru passThru{nullptr, &passOwner, &constructed, &filter.input};
    CTestSource source;
    CTestSource other;
};

// Takes its parameter through WithParamInterface because PassThruTest is already a Test;
// TestWithParam would bring in that base a second time.
class ForwardTest : public PassThruTest, public ::testing::WithParamInterface<Call> {};

TEST_P(ForwardTest, ReachesTheConnectedPinUnchangedOrAnswersNotImplemented)
{
    ASSERT_EQ(S_OK, constructed);
    Target target;
    target.seeking = Seeking();
    target.position = Position();
    // First of three states: with no peer at all, the pass-through answers by itself.
    EXPECT_EQ(E_NOTIMPL, GetParam().call(target)) << "unconnected";

    ASSERT_EQ(S_OK, source.Connect(&filter.input, WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16)));
    // Second state: the pin is connected, but its peer does not hand out the interface. The answer
    // is the same, and the empty list of calls shows that nothing reached the source.
    source.SetOffersSeeking(false);
    EXPECT_EQ(E_NOTIMPL, GetParam().call(target)) << "the peer lacks the interface";
    EXPECT_TRUE(source.SeekingCalls().empty());

    source.SetOffersSeeking(true);
    source.SetSeekingResult(kUpstreamAnswer);
    void *upstream = nullptr;
    // Third state: the call is first made directly on the source's own interfaces. That leaves a
    // record, calls[0], to hold the forwarded call against.
    ASSERT_EQ(S_OK, source.OutputPin()->QueryInterface(IID_IMediaSeeking, &upstream));
    target.seeking = static_cast<IMediaSeeking *>(upstream);
    ASSERT_EQ(S_OK, source.OutputPin()->QueryInterface(IID_IMediaPosition, &upstream));
    target.position = static_cast<IMediaPosition *>(upstream);
    EXPECT_EQ(kUpstreamAnswer, GetParam().call(target));
    // Given back before the counts below are taken, so those counts hold no reference of the
    // test's own.
    target.seeking->Release();
    target.position->Release();

    const LONG sourceRefs = source.References();
    const LONG ownerRefs = owner.refs;
    // Back to the pass-through for the second call. The source's failure code must come back as it
    // is, not turned into E_NOTIMPL.
    target.seeking = Seeking();
    target.position = Position();
    EXPECT_EQ(kUpstreamAnswer, GetParam().call(target));
    const std::vector<std::string> calls = source.SeekingCalls();
    ASSERT_EQ(2u, calls.size());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the record begins with the method's name.
    EXPECT_EQ(0u, calls[0].rfind(GetParam().name, 0)) << calls[0];
    EXPECT_EQ(calls[0], calls[1]) << "the same method with the same arguments";
    EXPECT_EQ(sourceRefs, source.References()) << "the peer's interface is released after the call";
    EXPECT_EQ(ownerRefs, owner.refs);
    // Seeking() and Position() took no reference, so a count other than 0 could come only from the
    // forwarding.
    EXPECT_EQ(0, passOwner.refs);
}

INSTANTIATE_TEST_SUITE_P(Methods, ForwardTest, ::testing::ValuesIn(kCalls),
                         [](const ::testing::TestParamInfo<Call> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(PassThruTest, FindsThePeerAfreshAtEachCall)
{
    LONGLONG duration = 0;
    ASSERT_EQ(S_OK, source.Connect(&filter.input, WaveFormat(WAVE_FORMAT_PCM, 1, 8000, 8)));
    EXPECT_EQ(S_OK, Seeking()->GetDuration(&duration));
    // The input pin holds one connection at a time, so the first source has to leave before the
    // other can connect.
    ASSERT_EQ(S_OK, source.Disconnect());
    EXPECT_EQ(E_NOTIMPL, Seeking()->GetDuration(&duration));

    ASSERT_EQ(S_OK, other.Connect(&filter.input, WaveFormat(WAVE_FORMAT_PCM, 1, 8000, 8)));
    // Switched off and on again while connected: the pass-through must ask the peer at each call
    // and remember neither a pointer nor a refusal.
    other.SetOffersSeeking(false);
    EXPECT_EQ(E_NOTIMPL, Seeking()->GetDuration(&duration));
    other.SetOffersSeeking(true);
    EXPECT_EQ(S_OK, Seeking()->GetDuration(&duration));
    EXPECT_EQ(S_OK, Position()->put_Rate(2.0));

    // The first source saw the one GetDuration before it was disconnected. The other saw
    // GetDuration and put_Rate, but not the call made while it offered no interface.
    EXPECT_EQ(1u, source.SeekingCalls().size());
    EXPECT_EQ(2u, other.SeekingCalls().size());
}

// The interfaces count on the owner only; the pass-through keeps no reference of its own,
// so the owner's count is 0 again once its callers have released what they got.
TEST_F(PassThruTest, IdentityAndReferencesAreTheOwners)
{
    EXPECT_EQ(0, passOwner.refs);
    // Only the pass-through adds to the count here; the two test sources, constructed after it, do
    // not.
    EXPECT_EQ(objectsBefore + 1, CBaseObject::ObjectsActive());

    void *out = nullptr;
    // Asks the object itself, past its owner, yet the interface it hands out counts on the owner:
    // 0 becomes 1.
    ASSERT_EQ(S_OK, passThru.NonDelegatingQueryInterface(IID_IMediaSeeking, &out));
    auto *seeking = static_cast<IMediaSeeking *>(out);
    EXPECT_EQ(1, passOwner.refs);
    ASSERT_EQ(S_OK, seeking->QueryInterface(IID_IMediaPosition, &out));
    auto *position = static_cast<IMediaPosition *>(out);
    EXPECT_EQ(2, passOwner.refs);
    ASSERT_EQ(S_OK, position->QueryInterface(IID_IUnknown, &out));
    // COM identity: asked for IUnknown, an interface of an aggregated object must answer with the
    // owner's, not the object's own.
    EXPECT_EQ(static_cast<IUnknown *>(&passOwner), out);
    EXPECT_EQ(3, passOwner.refs);
    // Gives back the IUnknown just received, 3 to 2; seeking and position hold the other two.
    passOwner.Release();

    // Its reference counts on the object's own count, which the owner never lets reach 0
    // (that would delete the object); it stays held here.
    ASSERT_EQ(S_OK, passThru.NonDelegatingQueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(passThru.GetNonDelegatingUnknown(), out);
    EXPECT_EQ(2, passOwner.refs);
    // Filled with a non-null address first, so that the null below proves the failed query cleared
    // it.
    out = &out;
    EXPECT_EQ(E_NOINTERFACE, passThru.NonDelegatingQueryInterface(IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);

    source.SetSeekingResult(kUpstreamAnswer);
    ASSERT_EQ(S_OK, source.Connect(&filter.input, WaveFormat(WAVE_FORMAT_PCM, 2, 48000, 16)));
    LONGLONG stop = 0;
    // The interface was obtained before the connection existed and still finds the source.
    // Forwarding leaves the owner's count at 2.
    EXPECT_EQ(kUpstreamAnswer, seeking->GetStopPosition(&stop));
    EXPECT_EQ(2, passOwner.refs);
    EXPECT_EQ(1u, seeking->Release());
    EXPECT_EQ(0u, position->Release());
    EXPECT_EQ(0, passOwner.refs);
}

TEST_F(PassThruTest, DispatchOffersNoTypeInformation)
{
    UINT count = 7;
    EXPECT_EQ(S_OK, Position()->GetTypeInfoCount(&count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(E_POINTER, Position()->GetTypeInfoCount(nullptr));
    // Only a non-null value to be overwritten, never dereferenced: it shows that GetTypeInfo
    // clears the pointer when it fails.
    ITypeInfo *info = reinterpret_cast<ITypeInfo *>(&count);
    EXPECT_EQ(DISP_E_BADINDEX, Position()->GetTypeInfo(0, 0, &info));
    EXPECT_EQ(nullptr, info);
    EXPECT_EQ(E_NOTIMPL, Position()->GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr));
    EXPECT_EQ(E_NOTIMPL, Position()->Invoke(0, IID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr));
}

// Uses no fixture, since neither an owner nor a filter takes part.
TEST(PassThruWithoutPin, ReportsThePointerAndForwardsNothing)
{
    // Starts as success, so E_POINTER can only have come from the constructor.
    HRESULT hr = S_OK;
    CPosPassThru passThru(nullptr, nullptr, &hr, nullptr);
    EXPECT_EQ(E_POINTER, hr);
    double rate = 0;
    // The object is constructed despite the error and can still be called: having no pin gives the
    // same answer as having no connection, on both interfaces.
    EXPECT_EQ(E_NOTIMPL, passThru.GetRate(&rate));
    EXPECT_EQ(E_NOTIMPL, passThru.get_Rate(&rate));
}

} // namespace
