// An output that changes while the writer holds another: a new connection over an open file,
// a new sink output, a sink installed over an open file, a name set after the file was
// opened. What was written before stays a finished file of its own; the counters start again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/CoreFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

namespace {

using OutputChangeTest = CoreTest;

TEST_F(OutputChangeTest, AnEmptyOutputIsDeletedByTheNameItWasOpenedUnder)
{
    const std::string opened = dir.File("opened.wav");
    const std::string later = dir.File("later.wav");
    ASSERT_EQ(Connect(opened), S_OK);
    ASSERT_EQ(core.SetFileName(Widen(later).c_str()), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_FALSE(FileExists(opened));
    EXPECT_TRUE(FileExists(later));
}

TEST_F(OutputChangeTest, ANewConnectionFinishesTheEarlierFileAndStartsAtZero)
{
    const std::string first = dir.File("first.wav");
    const std::string second = dir.File("second.wav");
    ASSERT_EQ(Connect(first), S_OK);
    ASSERT_EQ(Feed(100), S_OK);
    core.SetFormat({1, 8, 22050, WAVE_FORMAT_PCM, 1}); // the new connection's format comes first
    ASSERT_EQ(Connect(second), S_OK); // no finish in between
    EXPECT_EQ(core.StreamPosition(), 0);
    EXPECT_EQ(core.BytesWritten(), 0);
    const TestWav earlier = TestWav::Read(first);
    EXPECT_TRUE(earlier.SizesMatch());
    EXPECT_EQ(earlier.data, StreamBytes(0, 100));
    EXPECT_EQ(earlier.channels, 2) << "the earlier file keeps its own format";
    EXPECT_EQ(earlier.bitsPerSample, 16);
    EXPECT_EQ(earlier.samplesPerSec, 44100u);

    fed = 0;
    ASSERT_EQ(Feed(30), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav later = TestWav::Read(second);
    EXPECT_TRUE(later.SizesMatch());
    EXPECT_EQ(later.data, StreamBytes(0, 30));
    EXPECT_EQ(later.channels, 1);
}

TEST_F(OutputChangeTest, ANewSinkOutputStartsAtZero)
{
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    ASSERT_EQ(Feed(100), S_OK);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    EXPECT_EQ(core.StreamPosition(), 0);
    EXPECT_EQ(core.BytesWritten(), 0);
}

TEST_F(OutputChangeTest, ASinkInstalledOverAnOpenFileFinishesTheFileFirst)
{
    const std::string path = dir.File("before-sink.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(100), S_OK);
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 100));
    EXPECT_EQ(core.BytesWritten(), 0);

    ASSERT_EQ(Feed(50), S_OK);
    EXPECT_EQ(core.StreamPosition(), 150);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(sink.Bytes(), StreamBytes(100, 50));
    EXPECT_EQ(ReadFileBytes(path).size(), 144u);
}

} // namespace
