// The host's sink as the output: what it is called with, when, and what the writer does with
// its results.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "owners/ComApartment.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

namespace {

// The tests compare against this exact value, which shows that the sink's own code reaches the
// caller instead of a general E_FAIL.
constexpr HRESULT kSinkFailure = static_cast<HRESULT>(0x80070070); // disk full, as a sink may say

using HostSinkTest = CoreTest;

TEST_F(HostSinkTest, OpenGetsModeOneAndTheNameAsABstr)
{
    const std::string path = dir.File("named.wav");
    ASSERT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    // One reference belongs to the fixture and one to the core, so a count of 1 further down means
    // the core has let go.
    EXPECT_EQ(sink.References(), 2);
    ASSERT_EQ(core.OpenOutput(), S_OK);
    const std::vector<CRecordingSink::OpenCall> opens = sink.Opens();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].mode, 1);
    EXPECT_EQ(opens[0].name, Widen(path));
    EXPECT_TRUE(opens[0].nameIsBstr);
    EXPECT_TRUE(ReadFileBytes(path).empty()) << "no header goes to the file of the name";
    EXPECT_EQ(sink.OtherCalls(), 0);
}

TEST_F(HostSinkTest, WithoutANameThereIsNoOpenButTheStreamFlows)
{
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    // Without a name the test accepts any success code here, not just S_OK.
    EXPECT_FALSE(FAILED(core.OpenOutput()));
    EXPECT_TRUE(sink.Opens().empty());
    ASSERT_EQ(Feed(300), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(sink.Bytes(), StreamBytes(0, 300));
    EXPECT_EQ(sink.Closes(), 1);
    EXPECT_EQ(sink.References(), 1) << "released after its Close";
}

TEST_F(HostSinkTest, ResultsOfTheSink)
{
    ASSERT_EQ(core.SetFileName(Widen(dir.File("results.wav")).c_str()), S_OK);
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    sink.SetOpenResult(S_FALSE);
    EXPECT_EQ(core.OpenOutput(), S_OK);
    sink.SetOpenResult(kSinkFailure);
    EXPECT_EQ(core.OpenOutput(), kSinkFailure);

    // The failed Open above did not remove the sink: both buffers below still reach it.
    sink.SetWriteResult(S_FALSE); // counts as delivered in full
    EXPECT_EQ(Feed(100), S_OK);
    EXPECT_EQ(core.BytesWritten(), 100);
    sink.SetWriteResult(kSinkFailure); // counts nothing
    EXPECT_EQ(Feed(100), kSinkFailure);
    EXPECT_EQ(core.BytesWritten(), 100);
    EXPECT_EQ(core.StreamPosition(), 100);
    // Both deliveries were attempted, though the counters moved by the first 100 bytes alone.
    EXPECT_EQ(sink.WriteCounts(), (std::vector<LONG>{100, 100}));
    EXPECT_TRUE(sink.DonePresetToZero());
    EXPECT_EQ(sink.OtherCalls(), 0);
}

TEST_F(HostSinkTest, AFailedCloseKeepsTheSinkForTheNextFinish)
{
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    sink.SetCloseResult(kSinkFailure);
    EXPECT_EQ(core.Finish(), kSinkFailure);
    // The failed Close leaves the core's reference in place, so the next Finish has a sink to try
    // again.
    EXPECT_EQ(sink.References(), 2);
    ASSERT_EQ(Feed(10), S_OK);
    EXPECT_EQ(sink.Bytes().size(), 10u) << "a kept sink still receives the stream";
    sink.SetCloseResult(S_FALSE); // not passed on
    EXPECT_EQ(core.Finish(), S_OK);
    // The count includes the failed attempt. The third Finish adds none, because the sink was
    // released after the second.
    EXPECT_EQ(sink.Closes(), 2);
    EXPECT_EQ(sink.References(), 1);
    EXPECT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(sink.Closes(), 2);
}

TEST_F(HostSinkTest, AReplacedSinkIsReleasedWithoutClose)
{
    CRecordingSink next;
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    ASSERT_EQ(Feed(10), S_OK);
    ASSERT_EQ(core.SetSink(&next), S_OK);
    // A replaced sink loses its reference at once, and the missing Close tells it apart from a
    // finished one.
    EXPECT_EQ(sink.References(), 1);
    EXPECT_EQ(sink.Closes(), 0);
    ASSERT_EQ(Feed(20), S_OK);
    // The new sink joins a running stream: it gets no Open, and its data begins at stream byte 10,
    // where the first sink's ended.
    EXPECT_TRUE(next.Opens().empty());
    EXPECT_EQ(next.Bytes(), StreamBytes(10, 20));
    EXPECT_EQ(sink.Bytes(), StreamBytes(0, 10));
    // The local `next` is destroyed before the fixture's core, so the core must drop its reference
    // here.
    EXPECT_EQ(core.SetSink(nullptr), S_OK);
    EXPECT_EQ(next.References(), 1);
}

TEST_F(HostSinkTest, RemovingTheSinkLeavesNoTarget)
{
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    EXPECT_EQ(core.SetSink(nullptr), S_OK);
    EXPECT_EQ(sink.References(), 1);
    // With no target a write still succeeds, but it counts no bytes.
    EXPECT_EQ(Feed(10), S_OK);
    EXPECT_EQ(core.BytesWritten(), 0);
    EXPECT_EQ(sink.Closes(), 0);
}

TEST_F(HostSinkTest, AnObjectThatIsNoSinkInstallsNothing)
{
    CNotASink other;
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    EXPECT_EQ(core.SetSink(&other), E_NOINTERFACE);
    EXPECT_EQ(sink.References(), 2) << "the installed sink stays";
    EXPECT_EQ(other.references, 1);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    EXPECT_EQ(Feed(10), S_OK);
    EXPECT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(sink.Bytes(), StreamBytes(0, 10));
    EXPECT_EQ(sink.Closes(), 1);
    EXPECT_EQ(sink.References(), 1);
}

// Refused over an open file, such an object leaves the file open and taking the stream.
TEST_F(HostSinkTest, AnObjectThatIsNoSinkLeavesTheOpenFileAsItWas)
{
    CNotASink other;
    const std::string path = dir.File("kept.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(100), S_OK);
    EXPECT_EQ(core.SetSink(&other), E_NOINTERFACE);
    EXPECT_FALSE(core.HasSink());
    ASSERT_EQ(Feed(100), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(TestWav::Read(path).data, StreamBytes(0, 200));
    EXPECT_EQ(other.references, 1);
}

TEST_F(HostSinkTest, TheEndOfTheRangeClosesTheSinkBeforeItIsReported)
{
    // The counter is given the sink so that it can note, at the moment the end is reported, how
    // many closes have already happened.
    CRangeEndCounter counter(&sink);
    core.SetRangeEndHandler(&counter);
    // Read in units of 100 ns this is 0.1 ms, or 4.41 frames at 44,100 Hz; the 4 whole frames of 4
    // bytes make 16.
    core.SetStopTime(1'000); // 16 bytes at the default format
    ASSERT_EQ(core.ComputeRange(), S_OK);
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    ASSERT_EQ(Feed(40), S_OK);
    EXPECT_EQ(counter.ends, 1);
    EXPECT_EQ(counter.closesAtEnd, 1);
    EXPECT_EQ(sink.Bytes(), StreamBytes(0, 16));
    EXPECT_EQ(sink.References(), 1);
}

TEST_F(HostSinkTest, TheWriterGoesWithoutClosingAKeptSink)
{
    {
        // The inner scope ends this core before the fixture's sink, so the sink can still be asked
        // what the destructor did.
        CWavWriterCore dying;
        ASSERT_EQ(dying.SetSink(&sink), S_OK);
        EXPECT_EQ(sink.References(), 2);
    }
    EXPECT_EQ(sink.References(), 1);
    EXPECT_EQ(sink.Closes(), 0);
}

// Installed from a thread of the multithreaded apartment, which keeps it for as long as the
// stream flows, the sink is reached from the stream's thread, which has no COM of its own (a
// thread without COM joins the multithreaded apartment while it exists), and from the thread
// that finishes; the reference the writer kept goes with the Close.
TEST_F(HostSinkTest, ASinkInstalledFromTheMultithreadedApartmentIsReachedFromOtherThreads)
{
    const CComApartment multithreaded(COINIT_MULTITHREADED);
    ASSERT_EQ(multithreaded.Result(), S_OK);
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    EXPECT_FALSE(FAILED(core.OpenOutput())); // no name: no Open
    HRESULT fed = E_FAIL;
    std::thread stream([&] { fed = Feed(300); });
    stream.join();
    EXPECT_EQ(fed, S_OK);
    HRESULT finished = E_FAIL;
    std::thread finishing([&] {
        const CComApartment its(COINIT_MULTITHREADED);
        finished = core.Finish();
    });
    finishing.join();
    EXPECT_EQ(finished, S_OK);
    EXPECT_EQ(sink.Bytes(), StreamBytes(0, 300));
    EXPECT_EQ(sink.Closes(), 1);
    EXPECT_EQ(sink.References(), 1) << "released after its Close";
}

} // namespace
