// What reaches the writer during a run once its output was finished: refused until a
// connection opens a new output, so that the upstream filter learns that it went nowhere. The
// stream's tail behind the end of the range, what arrives outside a run (while upstream
// stops) and whatever reaches a writer that never had an output are taken and let go as
// before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/CoreFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

namespace {

constexpr HRESULT kRefused = VFW_E_WRONG_STATE;

struct FinishedCase {
    const char *name;
    bool toSink;
};

std::ostream &operator<<(std::ostream &out, const FinishedCase &row) { return out << row.name; }

class FinishedOutputTest : public CoreTest, public testing::WithParamInterface<FinishedCase> {
protected:
    // Opens an output of the name (the file, or the sink installed anew) and begins a run.
    void Open(const std::string &path)
    {
        if (GetParam().toSink) {
            ASSERT_EQ(core.SetSink(&sink), S_OK);
        }
        ASSERT_EQ(Connect(path), S_OK);
        core.BeginRun();
    }

    // What the output holds: the sink's bytes, or the file's data.
    std::vector<BYTE> Held(const std::string &path) const
    {
        return GetParam().toSink ? sink.Bytes() : TestWav::Read(path).data;
    }
};

TEST_P(FinishedOutputTest, RefusesWhatFollowsUntilANewOutputOpens)
{
    const std::string first = dir.File("first.wav"), second = dir.File("second.wav");
    Open(first);
    ASSERT_EQ(Feed(100), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    const std::vector<BYTE> held = Held(first);
    EXPECT_EQ(held, StreamBytes(0, 100));

    EXPECT_EQ(Feed(100), kRefused);
    EXPECT_EQ(Feed(1), kRefused);
    EXPECT_EQ(Feed(0), S_OK) << "an empty buffer loses nothing";
    EXPECT_EQ(core.StreamPosition(), 100);
    EXPECT_EQ(core.BytesWritten(), 100);
    EXPECT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(Feed(100), kRefused) << "a finish with nothing open changes nothing";
    EXPECT_EQ(core.FinishRun(), S_OK);
    EXPECT_EQ(Feed(100), S_OK) << "outside a run";
    core.BeginRun();
    EXPECT_EQ(Feed(100), kRefused) << "the next run";
    EXPECT_EQ(core.StreamPosition(), 100);
    EXPECT_EQ(Held(first), held);
    EXPECT_EQ(sink.Closes(), GetParam().toSink ? 1 : 0);

    Open(second);
    ASSERT_EQ(Feed(100), S_OK);
    EXPECT_EQ(core.StreamPosition(), 100);
    ASSERT_EQ(core.Finish(), S_OK);
    const std::vector<BYTE> both = Held(second);
    EXPECT_EQ(std::vector<BYTE>(both.end() - 100, both.end()), StreamBytes(501, 100));
    if (!GetParam().toSink) {
        EXPECT_EQ(Held(first), held);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FinishedOutputTest,
                         testing::Values(FinishedCase{"File", false}, FinishedCase{"Sink", true}),
                         testing::PrintToStringParamName());

using FinishedOutputCoreTest = CoreTest;

// The end of the range finishes the output; the rest of the stream that follows is cut off by
// the range, not lost, and is taken as before.
TEST_F(FinishedOutputCoreTest, TheTailBehindTheRangeIsTakenAsBefore)
{
    const std::string path = dir.File("range.wav");
    core.SetStopTime(1'000); // 16 bytes at the default format
    ASSERT_EQ(Connect(path), S_OK);
    core.BeginRun();
    ASSERT_EQ(Feed(40), S_OK);
    EXPECT_EQ(Feed(40), S_OK);
    EXPECT_EQ(core.StreamPosition(), 16);
    EXPECT_EQ(TestWav::Read(path).data, StreamBytes(0, 16));
}

// The tail lasts until the next run begins: what that run brings is refused, until a new
// connection opens an output with the range anew.
TEST_F(FinishedOutputCoreTest, ANewRunEndsTheTail)
{
    const std::string first = dir.File("first.wav"), second = dir.File("second.wav");
    core.SetStopTime(1'000);
    ASSERT_EQ(Connect(first), S_OK);
    core.BeginRun();
    ASSERT_EQ(Feed(40), S_OK);
    EXPECT_EQ(core.FinishRun(), S_OK);
    EXPECT_EQ(Feed(40), S_OK);
    core.BeginRun();
    EXPECT_EQ(Feed(40), kRefused);
    EXPECT_EQ(core.StreamPosition(), 16);

    ASSERT_EQ(Connect(second), S_OK);
    core.BeginRun();
    ASSERT_EQ(Feed(40), S_OK);
    EXPECT_EQ(core.FinishRun(), S_OK);
    EXPECT_EQ(TestWav::Read(first).data, StreamBytes(0, 16));
    EXPECT_EQ(TestWav::Read(second).data, StreamBytes(120, 16));
}

// A new run with the output open (its range has not ended) changes nothing: the stream flows
// on into the output.
TEST_F(FinishedOutputCoreTest, ANewRunKeepsAnOpenOutput)
{
    const std::string path = dir.File("open.wav");
    core.SetStopTime(1'000);
    ASSERT_EQ(Connect(path), S_OK);
    core.BeginRun();
    ASSERT_EQ(Feed(8), S_OK);
    core.BeginRun();
    ASSERT_EQ(Feed(40), S_OK);
    EXPECT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(TestWav::Read(path).data, StreamBytes(0, 16));
}

// A writer that never had an output takes what reaches it and lets it go, counting nothing.
TEST_F(FinishedOutputCoreTest, WithoutAnyOutputWhatArrivesGoesNowhere)
{
    core.BeginRun();
    EXPECT_EQ(Feed(100), S_OK);
    ASSERT_EQ(core.SetFileName(Widen(dir.File("named.wav")).c_str()), S_OK);
    EXPECT_EQ(Feed(100), S_OK);
    EXPECT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(Feed(100), S_OK) << "there was nothing to finish";
    EXPECT_EQ(core.StreamPosition(), 0);
    EXPECT_EQ(core.BytesWritten(), 0);
}

} // namespace
