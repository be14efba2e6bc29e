// Short buffers delivered to be gathered wait in the writer's block and reach a disk file in
// one write: when the block is full, before a longer buffer or one delivered at once, and at
// WriteGathered, the finish and the end of the range (a device takes each at once: the
// device nodes' test in OutputNameTest.cpp). Nothing is counted before it is in the
// file, and the file's data is the stream's in its order. Both targets; the counts of the
// platform's calls and the failures are the stand-in's (native).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/CoreFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

#ifndef _WIN32
#include "standin/faults.h"
#endif

namespace {

using Delivery = CWavWriterCore::Delivery;
constexpr LONG kGather = CWavWriterCore::kGatherBytes;
constexpr LONGLONG kHeader = 44;

class GatheringTest : public CoreTest {
protected:
    GatheringTest()
    {
#ifndef _WIN32
        standin::ClearFaults();
#endif
    }
#ifndef _WIN32
    ~GatheringTest() override { standin::ClearFaults(); }
#endif

    HRESULT Gather(LONG length)
    {
        const std::vector<BYTE> data = StreamBytes(fed, static_cast<size_t>(length));
        fed += length;
        return core.Write(data.data(), length, Delivery::MayGather);
    }

    // The file's size while the writer holds it, and the counters: what is counted is in the file.
    void ExpectInFile(const std::string &path, LONGLONG data)
    {
        EXPECT_EQ(static_cast<LONGLONG>(ReadFileBytes(path).size()), kHeader + data);
        EXPECT_EQ(core.BytesWritten(), data);
        EXPECT_EQ(core.StreamPosition(), data);
    }
};

TEST_F(GatheringTest, ShortBuffersWaitUntilWriteGathered)
{
    const std::string path = dir.File("wait.wav");
    ASSERT_EQ(Connect(path), S_OK);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Gather(1000), S_OK);
    ExpectInFile(path, 0);
    ASSERT_EQ(core.WriteGathered(), S_OK);
    ExpectInFile(path, 10000);
    ASSERT_EQ(core.WriteGathered(), S_OK); // nothing left
    ExpectInFile(path, 10000);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 10000));
}

// 4092-byte buffers: sixteen fill 65,472 bytes of the block, the seventeenth does not fit and
// writes them first.
TEST_F(GatheringTest, AFullBlockIsWrittenBeforeTheBufferThatDoesNotFit)
{
    const std::string path = dir.File("full.wav");
    ASSERT_EQ(Connect(path), S_OK);
    constexpr LONG kBuffer = 4092;
    constexpr int kFit = kGather / kBuffer;
    for (int i = 0; i < kFit; ++i)
        ASSERT_EQ(Gather(kBuffer), S_OK);
    ExpectInFile(path, 0);
    ASSERT_EQ(Gather(kBuffer), S_OK);
    ExpectInFile(path, LONGLONG{kFit} * kBuffer);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(TestWav::Read(path).data, StreamBytes(0, (kFit + 1) * kBuffer));
}

struct FollowerRow {
    const char *name;
    LONG length;       // the buffer after the gathered ones
    Delivery delivery; // and how it is delivered
};

std::ostream &operator<<(std::ostream &out, const FollowerRow &row) { return out << row.name; }

class GatheredFollowers : public GatheringTest, public testing::WithParamInterface<FollowerRow> {};

// A buffer that is not gathered goes to the file behind the gathered ones, all counted at once.
TEST_P(GatheredFollowers, WhatIsGatheredGoesFirst)
{
    const FollowerRow &row = GetParam();
    const std::string path = dir.File("followed.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Gather(1000), S_OK);
    ASSERT_EQ(Gather(300), S_OK);
    const std::vector<BYTE> data = StreamBytes(fed, static_cast<size_t>(row.length));
    fed += row.length;
    ASSERT_EQ(core.Write(data.data(), row.length, row.delivery), S_OK);
    ExpectInFile(path, 1300 + row.length);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, static_cast<size_t>(fed)));
}

INSTANTIATE_TEST_SUITE_P(Core, GatheredFollowers,
                         testing::Values(FollowerRow{"ALongBuffer", kGather, Delivery::MayGather},
                                         FollowerRow{"AShortBufferNow", 200, Delivery::Now},
                                         FollowerRow{"ALongBufferNow", 3 * kGather, Delivery::Now}),
                         testing::PrintToStringParamName());

TEST_F(GatheringTest, TheFinishWritesWhatIsGathered)
{
    const std::string path = dir.File("finish.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Gather(1001), S_OK);
    ASSERT_EQ(Gather(3), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(core.BytesWritten(), 1004);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 1004));
}

// Bytes 1000 to 9000 of a stream in 400-byte buffers, all gathered: the skipped bytes are
// consumed at once, the range's end finishes the file with what was gathered.
TEST_F(GatheringTest, TheRangeIsCutAsWithoutGathering)
{
    const std::string path = dir.File("range.wav");
    ASSERT_EQ(Connect(path), S_OK);
    CoreTestAccess::SetRange(core, 1000, 9000);
    CRangeEndCounter ends;
    core.SetRangeEndHandler(&ends);
    while (fed < 10000)
        ASSERT_EQ(Gather(400), S_OK);
    EXPECT_EQ(ends.ends, 1);
    EXPECT_EQ(core.StreamPosition(), 9000);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(1000, 8000));
    core.SetRangeEndHandler(nullptr);
}

// A header update falls due after the same buffer as without gathering, with all the data it
// describes in the file; 4092-byte buffers of CD audio (176,400 bytes a second).
TEST_F(GatheringTest, TheHeaderIsUpdatedAfterTheBufferThatCompletesASecond)
{
    const std::string path = dir.File("second.wav");
    ASSERT_EQ(Connect(path), S_OK);
    constexpr LONG kBuffer = 4092;
    constexpr LONGLONG kSecond = 176400;
    const LONGLONG due = (kSecond + kBuffer - 1) / kBuffer * kBuffer; // the first total of a second or more
    while (fed + kBuffer < due)
        ASSERT_EQ(Gather(kBuffer), S_OK);
    EXPECT_EQ(TestWav::Read(path).dataSize, 0u);
    ASSERT_EQ(Gather(kBuffer), S_OK);
    ExpectInFile(path, due);
    EXPECT_EQ(TestWav::Read(path).dataSize, static_cast<DWORD>(due));
    ASSERT_EQ(core.Finish(), S_OK);
}

#ifndef _WIN32
// Ten gathered buffers and the header reach the file in one write each, at their offsets.
TEST_F(GatheringTest, GatheredBuffersTakeOneWrite)
{
    const std::string path = dir.File("one-write.wav");
    ASSERT_EQ(Connect(path), S_OK);
    const int writes = standin::CallCount(standin::Call::WriteFile);
    const int seeks = standin::CallCount(standin::Call::SetFilePointer);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Gather(1000), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(standin::CallCount(standin::Call::WriteFile) - writes, 2) << "the data, then the header";
    EXPECT_EQ(standin::CallCount(standin::Call::SetFilePointer) - seeks, 0);
}

// A failed write of gathered bytes counts the whole frames that reached the file and gives up
// the rest; the stream goes on behind the counted data.
TEST_F(GatheringTest, AFailedWriteOfTheGatheredCountsTheWholeFramesThatReachedTheFile)
{
    const std::string path = dir.File("gathered-fails.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Gather(100), S_OK);
    ASSERT_EQ(Gather(100), S_OK);
    standin::FailNthCall(standin::Call::WriteFile, standin::CallCount(standin::Call::WriteFile) + 1, ERROR_DISK_FULL, 130);
    EXPECT_EQ(core.WriteGathered(), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_EQ(core.BytesWritten(), 128);
    EXPECT_EQ(core.StreamPosition(), 128);
    ASSERT_EQ(Gather(12), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    std::vector<BYTE> expected = StreamBytes(0, 128);
    const std::vector<BYTE> after = StreamBytes(200, 12);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(wav.data, expected);
}
#endif

} // namespace
