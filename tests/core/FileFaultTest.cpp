// A file call that fails in the middle of the stream or at its finish: the writer counts only
// the whole frames that reached the file, puts its position back, tries the final header again,
// and leaves no file where the placeholder could not be written (the stand-in's file faults,
// native only).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/CoreFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

#ifndef _WIN32
#include "standin/faults.h"

namespace {

using standin::Call;

std::vector<BYTE> Joined(std::vector<BYTE> first, const std::vector<BYTE> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class FileFaultTest : public CoreTest {
protected:
    FileFaultTest() { standin::ClearFaults(); }
    ~FileFaultTest() override { standin::ClearFaults(); }
};

// A write that fails after 30 of its bytes reached the file (a full disk) counts the 28 of them
// that make whole frames of 4 bytes; the position goes back behind them.
TEST_F(FileFaultTest, AFailedWriteCountsTheWholeFramesThatReachedTheFile)
{
    const std::string path = dir.File("disk-full.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(100), S_OK);
    standin::FailNthCall(Call::WriteFile, standin::CallCount(Call::WriteFile) + 1, ERROR_DISK_FULL, 30);
    EXPECT_EQ(Feed(100), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_EQ(core.BytesWritten(), 128);
    EXPECT_EQ(core.StreamPosition(), 128);
    ASSERT_EQ(Feed(12), S_OK); // continues behind the counted data
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, Joined(StreamBytes(0, 128), StreamBytes(200, 12)));
}

TEST_F(FileFaultTest, TheFinishCutsOffAPartialFrameOfAFailedWrite)
{
    const std::string path = dir.File("cut.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(100), S_OK);
    standin::FailNthCall(Call::WriteFile, standin::CallCount(Call::WriteFile) + 1, ERROR_DISK_FULL, 30);
    ASSERT_TRUE(FAILED(Feed(100)));
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 128));
}

TEST_F(FileFaultTest, APositionThatCouldNotBeRestoredIsRestoredBeforeTheNextWrite)
{
    const std::string path = dir.File("lost.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(100), S_OK);
    standin::FailNthCall(Call::WriteFile, standin::CallCount(Call::WriteFile) + 1, ERROR_DISK_FULL, 30);
    standin::FailNthCall(Call::SetFilePointer, standin::CallCount(Call::SetFilePointer) + 1, ERROR_DISK_FULL);
    EXPECT_EQ(Feed(100), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    ASSERT_EQ(Feed(12), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(TestWav::Read(path).data, Joined(StreamBytes(0, 128), StreamBytes(200, 12)));
}

TEST_F(FileFaultTest, APlaceholderThatCannotBeWrittenLeavesNoFile)
{
    const std::string path = dir.File("no-header.wav");
    ASSERT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
    standin::FailNthCall(Call::WriteFile, standin::CallCount(Call::WriteFile) + 1, ERROR_DISK_FULL, 10);
    EXPECT_EQ(core.OpenOutput(), E_FAIL);
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(Feed(10), S_OK);
    EXPECT_EQ(core.BytesWritten(), 0);
    EXPECT_EQ(core.Finish(), S_OK);
}

TEST_F(FileFaultTest, AFailedFinalHeaderIsTriedAgainAndTheStreamStaysBehindTheData)
{
    const std::string path = dir.File("retry.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(100), S_OK);
    standin::FailNthCall(Call::WriteFile, standin::CallCount(Call::WriteFile) + 1, ERROR_DISK_FULL, 20);
    EXPECT_EQ(core.Finish(), E_FAIL);
    ASSERT_EQ(Feed(10), S_OK);
    EXPECT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 110));
}

// After a failed finish the host connects again for the same name: the earlier file, still
// held for its finish, gives way (finished, or closed as it is when that fails again), and the
// new output is a file of the new stream alone, which no handle holds after its finish.
TEST_F(FileFaultTest, AFailedFinishThenANewOutputOfTheSameName)
{
    for (const bool failsAgain : {false, true}) {
        SCOPED_TRACE(failsAgain ? "the earlier finish fails again" : "the earlier finish succeeds");
        const std::string path = dir.File(failsAgain ? "fails-again.wav" : "retried.wav");
        ASSERT_EQ(Connect(path), S_OK);
        fed = 0;
        ASSERT_EQ(Feed(100), S_OK);
        standin::FailNthCall(Call::WriteFile, standin::CallCount(Call::WriteFile) + 1, ERROR_DISK_FULL);
        ASSERT_EQ(core.Finish(), E_FAIL);
        if (failsAgain)
            standin::FailNthCall(Call::WriteFile, standin::CallCount(Call::WriteFile) + 1, ERROR_DISK_FULL);

        ASSERT_EQ(core.ComputeRange(), S_OK);
        ASSERT_EQ(core.OpenOutput(), S_OK);
        standin::ClearFaults();
        fed = 1000;
        ASSERT_EQ(Feed(40), S_OK);
        ASSERT_EQ(core.Finish(), S_OK);
        const TestWav wav = TestWav::Read(path);
        EXPECT_TRUE(wav.SizesMatch());
        EXPECT_EQ(wav.data, StreamBytes(1000, 40));
        const HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << "no handle is left open";
        if (exclusive != INVALID_HANDLE_VALUE)
            CloseHandle(exclusive);
    }
}

TEST_F(FileFaultTest, TheWriterClosesAFileWhoseFinishFailed)
{
    const std::string path = dir.File("abandoned.wav");
    {
        CWavWriterCore dying;
        ASSERT_EQ(dying.SetFileName(Widen(path).c_str()), S_OK);
        ASSERT_EQ(dying.OpenOutput(), S_OK);
        const std::vector<BYTE> data = StreamBytes(0, 100);
        ASSERT_EQ(dying.Write(data.data(), 100), S_OK);
        // The final header cannot be written.
        standin::FailNthCall(Call::WriteFile, standin::CallCount(Call::WriteFile) + 1, ERROR_DISK_FULL);
        ASSERT_EQ(dying.Finish(), E_FAIL);
    }
    EXPECT_EQ(ReadFileBytes(path).size(), 144u) << "the data stays";
    const HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << "no handle is left open";
    if (exclusive != INVALID_HANDLE_VALUE)
        CloseHandle(exclusive);
}

// Flush mode 1: a flush that fails before a header update fails the write that made the
// update due, as a failed write does, and the header keeps the size of the last update that
// reached the device; the stream goes on, and the next update describes all of it.
TEST_F(FileFaultTest, AFailedFlushFailsTheStreamAndTheHeaderKeepsTheDurableSize)
{
    const std::string path = dir.File("durable.wav");
    ASSERT_EQ(core.SetFlushMode(ZELVO_FLUSH_DURABLE), S_OK);
    ASSERT_EQ(Connect(path), S_OK);
    EXPECT_EQ(standin::CallCount(Call::FlushFileBuffers), 1) << "the placeholder header";
    const LONG second = 176400;
    ASSERT_EQ(Feed(second), S_OK); // an update: data flushed, header, header flushed
    EXPECT_EQ(standin::CallCount(Call::FlushFileBuffers), 3);
    standin::FailNthCall(Call::FlushFileBuffers, 4, ERROR_IO_DEVICE);
    EXPECT_EQ(Feed(second), HRESULT_FROM_WIN32(ERROR_IO_DEVICE));
    EXPECT_EQ(core.BytesWritten(), 2 * second) << "the data was written";
    EXPECT_EQ(TestWav::Read(path).dataSize, static_cast<DWORD>(second)) << "the size that was on the device";
    ASSERT_EQ(Feed(400), S_OK); // the update is due still, and made now
    EXPECT_EQ(TestWav::Read(path).dataSize, static_cast<DWORD>(2 * second + 400));
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 2 * second + 400));
}

// A flush that fails at the finish fails it before the final header is written; the next
// finish flushes, writes and flushes again. Flush mode 0 flushes nothing.
TEST_F(FileFaultTest, AFailedFlushAtTheFinishIsTriedAgain)
{
    const std::string path = dir.File("finish.wav");
    ASSERT_EQ(core.SetFlushMode(ZELVO_FLUSH_DURABLE), S_OK);
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(1000), S_OK);
    standin::FailNthCall(Call::FlushFileBuffers, standin::CallCount(Call::FlushFileBuffers) + 1, ERROR_IO_DEVICE);
    EXPECT_EQ(core.Finish(), HRESULT_FROM_WIN32(ERROR_IO_DEVICE));
    EXPECT_EQ(TestWav::Read(path).dataSize, 0u) << "no header for data not on the device";
    const int flushes = standin::CallCount(Call::FlushFileBuffers);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(standin::CallCount(Call::FlushFileBuffers), flushes + 2) << "the data, then the header";
    EXPECT_TRUE(TestWav::Read(path).SizesMatch());

    CWavWriterCore cached;
    ASSERT_EQ(cached.SetFileName(Widen(dir.File("cached.wav")).c_str()), S_OK);
    ASSERT_EQ(cached.OpenOutput(), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, 400000);
    standin::ClearFaults();
    ASSERT_EQ(cached.Write(data.data(), 400000), S_OK);
    ASSERT_EQ(cached.Finish(), S_OK);
    EXPECT_EQ(standin::CallCount(Call::FlushFileBuffers), 0);
}

// The pad byte behind data of odd length is written before a header counts it: a pad byte
// that cannot be written leaves the earlier header (at an update) or fails the finish, which
// the next finish completes.
TEST_F(FileFaultTest, APadByteThatCannotBeWrittenIsNeverCounted)
{
    const std::string path = dir.File("pad.wav");
    core.SetFormat({1, 8, 8000, WAVE_FORMAT_PCM, 1});
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(8001), S_OK); // the update writes the pad byte, then the header
    EXPECT_EQ(TestWav::Read(path).riffSize, 8001u + 36 + 1);
    EXPECT_EQ(ReadFileBytes(path).size(), 44u + 8001 + 1);
    standin::FailNthCall(Call::WriteFile, standin::CallCount(Call::WriteFile) + 2, ERROR_DISK_FULL); // the pad
    ASSERT_EQ(Feed(8002), S_OK);
    EXPECT_EQ(TestWav::Read(path).dataSize, 8001u) << "no update without the pad byte";
    standin::FailNthCall(Call::WriteFile, standin::CallCount(Call::WriteFile) + 1, ERROR_DISK_FULL);
    EXPECT_EQ(core.Finish(), E_FAIL);
    EXPECT_EQ(TestWav::Read(path).dataSize, 8001u);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 16003));
}

} // namespace

#endif
