// CBaseFilter: identity through the owner, pins found and enumerated, the state changes as
// they drive the connected pins, the graph, the clock and events.
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/baseclasses/TestFilter.h"

using namespace testkit;

namespace {

const CLSID kTestClsid = {0x5a1e0c3b, 0x7d2f, 0x4e41, {0x9a, 0x10, 0x3c, 0x55, 0x21, 0x8e, 0x0f, 0x64}};

// gtest constructs the fixture anew for each test, so reference counts and the log carry nothing
// over from one test to the next.
class BaseFilterTest : public ::testing::Test, public FilterFixture {};

TEST_F(BaseFilterTest, InterfacesComeFromTheFilterAndReferencesCountOnTheOwner)
{
    // The answers are compared as void pointers, so the expected address has to be that of the
    // IBaseFilter base, which need not be the address of the whole filter object.
    IBaseFilter *base = &filter;
    void *out = nullptr;
    for (const IID *iid : {&IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist}) {
        ASSERT_EQ(S_OK, filter.NonDelegatingQueryInterface(*iid, &out));
        EXPECT_EQ(static_cast<void *>(base), out);
    }
    // Each of the three answers took one reference on the owner. They are not released here, so
    // the counts below go on from 3.
    EXPECT_EQ(3, owner.refs);

    // Through the filter's own IUnknown methods every request reaches the owner.
    ASSERT_EQ(S_OK, base->QueryInterface(IID_IUnknown, &out));
    // The identity of the aggregate is the owner's IUnknown, not one of the filter's own, and the
    // reference for it makes the fourth.
    EXPECT_EQ(static_cast<void *>(static_cast<IUnknown *>(&owner)), out);
    EXPECT_EQ(4, owner.refs);
    base->AddRef();
    EXPECT_EQ(5, owner.refs);
    base->Release();
    EXPECT_EQ(4, owner.refs);

    // Any non-null value will do: it lets the check below tell a pointer that was cleared on
    // failure from one that was left alone.
    out = &out;
    EXPECT_EQ(E_NOINTERFACE, filter.NonDelegatingQueryInterface(IID_IPin, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, filter.NonDelegatingQueryInterface(IID_IBaseFilter, nullptr));
    // Neither refused query may leave a reference behind.
    EXPECT_EQ(4, owner.refs);
}

TEST(BaseFilterIdentity, ClassIdIsTheOneGiven)
{
    CountingOwner owner;
    TestFilter filter(&owner, kTestClsid);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(S_OK, filter.GetClassID(&clsid));
    EXPECT_EQ(kTestClsid, clsid);
    EXPECT_EQ(E_POINTER, filter.GetClassID(nullptr));
    EXPECT_EQ(E_NOTIMPL, filter.QueryVendorInfo(nullptr));
}

// A name to look up and the index, as GetPin takes it, of the pin that should answer.
struct FindPinCase {
    const wchar_t *id;
    int expectedPin; // -1: none
};

class FindPinTest : public ::testing::TestWithParam<FindPinCase>, public FilterFixture {};

TEST_P(FindPinTest, MatchesTheNameExactly)
{
    // Starts non-null, and is not dereferenced, so that a failed search has to clear it to pass.
    IPin *pin = reinterpret_cast<IPin *>(&owner);
    HRESULT hr = filter.FindPin(GetParam().id, &pin);
    if (GetParam().expectedPin < 0) {
        EXPECT_EQ(VFW_E_NOT_FOUND, hr);
        EXPECT_EQ(nullptr, pin);
        EXPECT_EQ(0, owner.refs);
    } else {
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(static_cast<IPin *>(filter.GetPin(GetParam().expectedPin)), pin);
        // The pin found comes with a reference for the caller, which is counted on the filter's
        // owner.
        EXPECT_EQ(1, owner.refs);
    }
}

// The misses differ from a real name in one way each: case, a missing last letter, a trailing
// space, or nothing at all.
INSTANTIATE_TEST_SUITE_P(Names, FindPinTest,
                         ::testing::Values(FindPinCase{L"Input", 0}, FindPinCase{L"Second", 1},
                                           FindPinCase{L"input", -1}, FindPinCase{L"INPUT", -1},
                                           FindPinCase{L"Inpu", -1}, FindPinCase{L"Input ", -1},
                                           FindPinCase{L"", -1}));

TEST_F(BaseFilterTest, FindPinRefusesNullArguments)
{
    IPin *pin = reinterpret_cast<IPin *>(&owner);
    EXPECT_EQ(E_POINTER, filter.FindPin(nullptr, &pin));
    EXPECT_EQ(nullptr, pin);
    EXPECT_EQ(E_POINTER, filter.FindPin(L"Input", nullptr));
}

TEST_F(BaseFilterTest, EnumPinsYieldsThePinsInOrderAndHoldsTheFilter)
{
    IEnumPins *pins = nullptr;
    ASSERT_EQ(S_OK, filter.EnumPins(&pins));
    EXPECT_EQ(1, owner.refs); // the enumerator's own reference on the filter

    IPin *got[3] = {};
    ULONG fetched = 99;
    // Asking for three of two pins hands out both and answers S_FALSE, so the caller must go by
    // the fetched count rather than by the result.
    EXPECT_EQ(S_FALSE, pins->Next(3, got, &fetched));
    ASSERT_EQ(2u, fetched);
    EXPECT_EQ(static_cast<IPin *>(&filter.input), got[0]);
    EXPECT_EQ(static_cast<IPin *>(&filter.second), got[1]);
    // One reference for the enumerator and one for each of the two pins handed out.
    EXPECT_EQ(3, owner.refs);
    got[0]->Release();
    got[1]->Release();

    EXPECT_EQ(S_FALSE, pins->Next(1, got, &fetched));
    EXPECT_EQ(0u, fetched);
    // The count may be left out only when a single pin is asked for, since otherwise the caller
    // could not tell how many entries were filled.
    EXPECT_EQ(E_INVALIDARG, pins->Next(2, got, nullptr));

    EXPECT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Skip(1));
    IEnumPins *clone = nullptr;
    // The clone is taken at position 1. The original then skips past the end (1 + 2 is more than
    // the two pins), and the clone must still yield the second pin, which shows that it keeps a
    // position of its own.
    ASSERT_EQ(S_OK, pins->Clone(&clone));
    EXPECT_EQ(S_FALSE, pins->Skip(2));
    ASSERT_EQ(S_OK, clone->Next(1, got, nullptr));
    EXPECT_EQ(static_cast<IPin *>(&filter.second), got[0]);
    got[0]->Release();

    clone->Release();
    pins->Release();
    // Pins and both enumerators are back, so a count above 0 would mean that one of them kept its
    // hold on the filter.
    EXPECT_EQ(0, owner.refs);
}

// One state change of a filter with both pins connected, from a given state, with some
// pin operations failing.
struct PinFailure {
    // SetUp compares with "Input" alone; any other text selects the second pin.
    const char *pin; // "Input" or "Second"
    const char *operation; // "Active", "Inactive" or "Run"
    HRESULT result;
};

struct StateChangeCase {
    // Becomes part of the gtest name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    FILTER_STATE from;
    const char *action; // "Stop", "Pause" or "Run" (with start 5)
    std::vector<PinFailure> failures;
    HRESULT expectedResult;
    // The exact calls in order, from the action alone: what SetUp caused has been cleared before.
    std::vector<std::string> expectedLog;
    FILTER_STATE expectedState;
};

// Brings the filter to the starting state with both pins connected, and only then plants the
// failures. Planted earlier, a failing Active or Run would already break the Pause or Run that
// SetUp itself needs.
class StateChangeTest : public ::testing::TestWithParam<StateChangeCase>, public FilterFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, Connect(filter.input, upstream));
        ASSERT_EQ(S_OK, Connect(filter.second, secondUpstream));
        ASSERT_EQ(S_OK, filter.input.NotifyAllocator(&allocator, FALSE));
        ASSERT_EQ(S_OK, filter.second.NotifyAllocator(&secondAllocator, FALSE));
        if (GetParam().from == State_Paused) {
            ASSERT_EQ(S_OK, filter.Pause());
        }
        if (GetParam().from == State_Running) {
            ASSERT_EQ(S_OK, filter.Run(0));
        }
        // Reaching the starting state has logged calls too; without this they would stand in front
        // of the expected ones.
        filter.log.clear();
        for (const PinFailure &failure : GetParam().failures) {
            TestPin &pin = std::string(failure.pin) == "Input" ? filter.input : filter.second;
            std::string operation = failure.operation;
            // A reference to the one result the pin will return for this operation. Text other
            // than "Active" and "Inactive" selects the result of Run.
            HRESULT &slot = operation == "Active"     ? pin.activeResult
                            : operation == "Inactive" ? pin.inactiveResult
                                                      : pin.runResult;
            slot = failure.result;
        }
    }

    HRESULT Act()
    {
        std::string action = GetParam().action;
        if (action == "Stop")
            return filter.Stop();
        if (action == "Pause")
            return filter.Pause();
        // The start time 5 differs from the 0 used in SetUp and reappears in the log as "Run Input
        // 5", which shows that it reaches the pins unchanged.
        return filter.Run(5);
    }
};

TEST_P(StateChangeTest, DrivesTheConnectedPins)
{
    const StateChangeCase &c = GetParam();
    EXPECT_EQ(c.expectedResult, Act());
    EXPECT_EQ(c.expectedLog, filter.log);
    EXPECT_EQ(c.expectedState, filter.State());
}

// The rules behind the rows: Run from stopped goes through Pause first, so the pins become active
// before they run. A failing Pause or Run ends at the pin that failed and leaves the state as it
// was, without an Inactive for pins already activated. Stop is different: it calls both pins
// whatever they answer, ends in State_Stopped and returns the first failure. With E_FAIL from
// Input and E_ABORT from Second the result is E_FAIL. Running or stopping again calls no pin.
const StateChangeCase kStateChanges[] = {
    {"PauseFromStopped", State_Stopped, "Pause", {}, S_OK,
     {"Pause", "Active Input", "Active Second"}, State_Paused},
    {"PauseFromRunning", State_Running, "Pause", {}, S_OK, {"Pause"}, State_Paused},
    {"PauseFailsAtTheFirstActive", State_Stopped, "Pause", {{"Input", "Active", E_FAIL}}, E_FAIL,
     {"Pause", "Active Input"}, State_Stopped},
    {"PauseFailsAtTheSecondActive", State_Stopped, "Pause", {{"Second", "Active", E_ABORT}},
     E_ABORT, {"Pause", "Active Input", "Active Second"}, State_Stopped},
    {"RunFromStopped", State_Stopped, "Run", {}, S_OK,
     {"Pause", "Active Input", "Active Second", "Run Input 5", "Run Second 5"}, State_Running},
    {"RunFromPaused", State_Paused, "Run", {}, S_OK, {"Run Input 5", "Run Second 5"},
     State_Running},
    {"RunWhileRunning", State_Running, "Run", {}, S_OK, {}, State_Running},
    {"RunFailsInPause", State_Stopped, "Run", {{"Input", "Active", E_FAIL}}, E_FAIL,
     {"Pause", "Active Input"}, State_Stopped},
    {"RunFailsAtAPinRun", State_Paused, "Run", {{"Input", "Run", E_ABORT}}, E_ABORT,
     {"Run Input 5"}, State_Paused},
    {"StopFromRunning", State_Running, "Stop", {}, S_OK, {"Inactive Input", "Inactive Second"},
     State_Stopped},
    {"StopFromPaused", State_Paused, "Stop", {}, S_OK, {"Inactive Input", "Inactive Second"},
     State_Stopped},
    {"StopWhenStopped", State_Stopped, "Stop", {}, S_OK, {}, State_Stopped},
    {"StopKeepsTheFirstFailure", State_Running, "Stop",
     {{"Input", "Inactive", E_FAIL}, {"Second", "Inactive", E_ABORT}}, E_FAIL,
     {"Inactive Input", "Inactive Second"}, State_Stopped},
    {"StopReportsALaterFailure", State_Paused, "Stop", {{"Second", "Inactive", E_ABORT}}, E_ABORT,
     {"Inactive Input", "Inactive Second"}, State_Stopped},
};

INSTANTIATE_TEST_SUITE_P(Cases, StateChangeTest, ::testing::ValuesIn(kStateChanges),
                         [](const ::testing::TestParamInfo<StateChangeCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(BaseFilterTest, StateChangesSkipUnconnectedPins)
{
    // Only the second pin is connected, so the first must be missing from the log in each of the
    // three steps.
    ASSERT_EQ(S_OK, Connect(filter.second, secondUpstream));
    ASSERT_EQ(S_OK, filter.second.NotifyAllocator(&secondAllocator, FALSE));
    EXPECT_EQ(S_OK, filter.Run(7));
    EXPECT_EQ(S_OK, filter.Stop());
    std::vector<std::string> expected = {"Pause", "Active Second", "Run Second 7",
                                         "Inactive Second"};
    EXPECT_EQ(expected, filter.log);
}

TEST_F(BaseFilterTest, GetStateAnswersAtOnce)
{
    // Starts with a value that is wrong for a new filter, so the check proves that GetState wrote
    // the state.
    FILTER_STATE state = State_Running;
    EXPECT_EQ(S_OK, filter.GetState(INFINITE, &state));
    EXPECT_EQ(State_Stopped, state);
    EXPECT_EQ(E_POINTER, filter.GetState(0, nullptr));
    ASSERT_EQ(S_OK, filter.Pause());
    EXPECT_EQ(S_OK, filter.GetState(0, &state));
    EXPECT_EQ(State_Paused, state);
    EXPECT_TRUE(filter.IsActive());
    EXPECT_FALSE(filter.IsStopped());
}

TEST_F(BaseFilterTest, TheSyncSourceIsHeldWithAReference)
{
    ASSERT_EQ(S_OK, filter.SetSyncSource(&clock));
    EXPECT_EQ(1, clock.refs);
    IReferenceClock *got = nullptr;
    ASSERT_EQ(S_OK, filter.GetSyncSource(&got));
    EXPECT_EQ(static_cast<IReferenceClock *>(&clock), got);
    // One reference is the filter's own, the other belongs to the caller of GetSyncSource, who has
    // to release it.
    EXPECT_EQ(2, clock.refs);
    got->Release();
    EXPECT_EQ(E_POINTER, filter.GetSyncSource(nullptr));

    ASSERT_EQ(S_OK, filter.SetSyncSource(nullptr));
    EXPECT_EQ(0, clock.refs);
    // Having no clock counts as success, so the null pointer is the only sign of it; the non-null
    // start shows that it is written.
    got = &clock;
    ASSERT_EQ(S_OK, filter.GetSyncSource(&got));
    EXPECT_EQ(nullptr, got);
}

TEST(BaseFilterClock, TheFilterReleasesItsClockWhenItGoes)
{
    // Declared outside the block so that it outlives the filter and its count can still be read
    // after the filter's destructor has run.
    FakeClock clock;
    {
        CountingOwner owner;
        TestFilter filter(&owner);
        ASSERT_EQ(S_OK, filter.SetSyncSource(&clock));
        ASSERT_EQ(1, clock.refs);
    }
    EXPECT_EQ(0, clock.refs);
}

TEST_F(BaseFilterTest, JoinFilterGraphKeepsTheGraphAndTheNameWithoutReferences)
{
    ASSERT_EQ(S_OK, filter.JoinFilterGraph(&graph, L"Writer"));
    // The filter keeps a plain pointer to the graph. A counted one would form a cycle with a graph
    // that holds references on its filters, and neither would be freed.
    EXPECT_EQ(0, graph.refs);
    EXPECT_EQ(static_cast<IFilterGraph *>(&graph), filter.GetFilterGraph());

    FILTER_INFO info;
    ASSERT_EQ(S_OK, filter.QueryFilterInfo(&info));
    EXPECT_EQ(std::wstring(L"Writer"), info.achName);
    EXPECT_EQ(static_cast<IFilterGraph *>(&graph), info.pGraph);
    // Unlike the filter's own pointer, the one in FILTER_INFO is counted, so whoever asks must
    // release it.
    EXPECT_EQ(1, graph.refs);
    info.pGraph->Release();

    ASSERT_EQ(S_OK, filter.JoinFilterGraph(nullptr, nullptr));
    ASSERT_EQ(S_OK, filter.QueryFilterInfo(&info));
    EXPECT_EQ(std::wstring(), info.achName);
    EXPECT_EQ(nullptr, info.pGraph);
    EXPECT_EQ(E_POINTER, filter.QueryFilterInfo(nullptr));
}

TEST_F(BaseFilterTest, QueryFilterInfoCutsALongNameToTheStructure)
{
    std::wstring name(200, L'n');
    // Marks the last character that fits before the terminating null. A cut one place too early
    // would lose the 'e', which a name of equal letters would show only by its length.
    name[MAX_FILTER_NAME - 2] = L'e';
    ASSERT_EQ(S_OK, filter.JoinFilterGraph(&graph, name.c_str()));
    FILTER_INFO info;
    ASSERT_EQ(S_OK, filter.QueryFilterInfo(&info));
    info.pGraph->Release();
    EXPECT_EQ(name.substr(0, MAX_FILTER_NAME - 1), std::wstring(info.achName));
}

TEST_F(BaseFilterTest, NotifyEventNeedsTheGraphsEventSink)
{
    EXPECT_EQ(E_NOTIMPL, filter.NotifyEvent(EC_COMPLETE, S_OK, 0));

    // Joined to a graph this time, but one without an event sink: the answer must be the same as
    // without any graph.
    graph.offersSink = false;
    ASSERT_EQ(S_OK, filter.JoinFilterGraph(&graph, L"Writer"));
    EXPECT_EQ(E_NOTIMPL, filter.NotifyEvent(EC_COMPLETE, S_OK, 0));
    EXPECT_TRUE(graph.events.empty());
}

TEST_F(BaseFilterTest, NotifyEventPassesEventsAndNamesTheFilterInEcComplete)
{
    ASSERT_EQ(S_OK, filter.JoinFilterGraph(&graph, L"Writer"));
    // S_FALSE differs from the usual S_OK, so the checks below show that the sink's own answer is
    // passed back.
    graph.notifyResult = S_FALSE;
    EXPECT_EQ(S_FALSE, filter.NotifyEvent(EC_COMPLETE, E_ABORT, 1234));
    EXPECT_EQ(S_FALSE, filter.NotifyEvent(EC_PAUSED, 7, 1234));

    ASSERT_EQ(2u, graph.events.size());
    EXPECT_EQ(EC_COMPLETE, graph.events[0].code);
    EXPECT_EQ(E_ABORT, graph.events[0].param1);
    // For EC_COMPLETE the caller's 1234 is replaced by the filter's IBaseFilter pointer; EC_PAUSED
    // below keeps its 1234.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter *>(&filter)),
              graph.events[0].param2);
    EXPECT_EQ(EC_PAUSED, graph.events[1].code);
    EXPECT_EQ(7, graph.events[1].param1);
    EXPECT_EQ(1234, graph.events[1].param2);
    // A reference taken on the graph to reach its sink must have been given back by now.
    EXPECT_EQ(0, graph.refs);
}

// A graph takes locks of its own in Notify and calls its filters while it holds them (Wine's
// counts the renderers under its event lock when it runs); an event raised with the filter's
// lock held would wait for the graph while the graph waits for the lock.
TEST_F(BaseFilterTest, NotifyEventHoldsNoLockOfTheFiltersWhileTheGraphTakesTheEvent)
{
    ASSERT_EQ(S_OK, filter.JoinFilterGraph(&graph, L"Writer"));
    // Lives outside the callback because it is joined only after NotifyEvent has returned. Were
    // the lock held during the event, the thread would get it only then, and joining inside the
    // callback would hang.
    std::thread other;
    std::promise<void> taken;
    std::future<void> done = taken.get_future();
    bool lockTaken = false;
    graph.onNotify = [&] {
        // The lock has to be tried from a second thread: a critical section is recursive, so the
        // notifying thread would get it even while holding it already.
        other = std::thread([&] {
            CAutoLock lock(filter.pStateLock());
            taken.set_value();
        });
        // A bound against a hang: with the lock free the other thread takes it at once.
        lockTaken = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    EXPECT_EQ(S_OK, filter.NotifyEvent(EC_COMPLETE, S_OK, 0));
    other.join();
    EXPECT_TRUE(lockTaken) << "the filter's lock was held while the graph took the event";
    EXPECT_EQ(1u, graph.events.size());
}

} // namespace
