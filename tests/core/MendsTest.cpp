// The sound behaviour where the plain design falls short: the header's size limit, failed
// deliveries, a placeholder that cannot be written, the name an output was opened under, the
// float format tag, a new output over an old one, and a sink installed over an open file.
// The 64-bit offsets that never wrap are rows of the offset table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include "standin/faults.h"
#endif

#include "CoreTestSupport.h"
#include "TestFiles.h"
#include "TestWav.h"
#include "WavHeader.h"

namespace {

// Connect opens a named file and Feed sends it the next bytes of a known stream, so a test can
// tell from the file's content which buffers arrived. `fed` is the test's own position in that
// stream, kept apart from the core's counters: the two differ after a failed write.
class MendsTest : public testing::Test {
protected:
    // The setup steps use EXPECT because ASSERT cannot be used in a function that returns a value;
    // the result of OpenOutput goes back for the caller to judge. A format other than the default
    // must be set before this call.
    HRESULT Connect(const std::string &path)
    {
        EXPECT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
        EXPECT_EQ(core.ComputeRange(), S_OK);
        return core.OpenOutput();
    }

    // After a refused buffer the next one starts behind the refused bytes, which leaves a visible
    // gap in the expected data. A test that opens a second output sets `fed` back to 0 itself.
    HRESULT Feed(LONG length)
    {
        const std::vector<BYTE> data = StreamBytes(fed, static_cast<size_t>(length));
        fed += length; // the stream moves on, whether the buffer was taken or not
        return core.Write(data.data(), length);
    }

    // Reads `count` bytes at `offset` without reading what lies before.
    static std::vector<BYTE> ReadAt(const std::string &path, std::uint64_t offset, size_t count)
    {
        std::ifstream in(path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::vector<BYTE> bytes(count);
        in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(count));
        // Trimming to the bytes really read lets a caller ask for more than it expects and so
        // prove that the file ends there.
        bytes.resize(static_cast<size_t>(in.gcount()));
        return bytes;
    }

    // Members are destroyed in reverse order: first the core, then the sink it may hold, and last
    // the folder with its files.
    TempDir dir;
    CRecordingSink sink; // outlives the core, which may hold it to the end
    CWavWriterCore core;
    LONGLONG fed = 0;
};

const HRESULT kTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);

TEST_F(MendsTest, TheFileTakesNoMoreThanItsHeaderCanDescribe)
{
    const std::string path = dir.File("limit.wav");
    ASSERT_EQ(Connect(path), S_OK); // 4-byte frames: the last whole frame ends at 4,294,967,256
    // The RIFF size is the data size plus 36 and must fit 32 bits: 4,294,967,295 - 36 =
    // 4,294,967,259, which rounds down to 4,294,967,256 in 4-byte frames.
    const LONGLONG limit = 4'294'967'256;
    // Starting both counters 8 bytes below the limit spares the test from writing 4 GiB.
    CoreTestAccess::StartCountersAt(core, limit - 8, limit - 8);
    fed = limit - 8;

    const std::vector<BYTE> buffer = StreamBytes(fed, 10);
    // Of the 10 bytes 8 still fit and are counted, yet the call fails because 2 were left out. The
    // next write finds no room and counts nothing, while an empty one succeeds even at the limit.
    EXPECT_EQ(core.Write(buffer.data(), 10), kTooLarge);
    EXPECT_EQ(core.BytesWritten(), limit);
    EXPECT_EQ(core.StreamPosition(), limit);
    EXPECT_EQ(core.Write(buffer.data(), 4), kTooLarge);
    EXPECT_EQ(core.BytesWritten(), limit);
    EXPECT_EQ(core.StreamPosition(), limit);
    EXPECT_EQ(core.Write(buffer.data(), 0), S_OK);

    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(std::filesystem::file_size(path), 44u + limit);
    // Only the 44 header bytes are read and parsed, as the whole file is over 4 GiB.
    const std::vector<BYTE> head = ReadAt(path, 0, 44);
    ASSERT_EQ(head.size(), 44u);
    const TestWav header = TestWav::Parse(head);
    EXPECT_EQ(header.dataSize, 0xFFFFFFD8u) << "data size";
    EXPECT_EQ(header.riffSize, 0xFFFFFFFCu) << "RIFF size";
    // Asking for 16 bytes and getting 8 shows that the 2 refused bytes did not reach the file.
    EXPECT_EQ(ReadAt(path, 44u + limit - 8, 16), StreamBytes(limit - 8, 8)) << "whole frames, nothing more";
}

TEST_F(MendsTest, TheSinkHasNoSizeLimit)
{
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    // The counters start at the file's limit, so the 100 bytes fed next would be refused if the
    // output were a file.
    CoreTestAccess::StartCountersAt(core, kMaxWavDataBytes, kMaxWavDataBytes);
    fed = kMaxWavDataBytes;
    EXPECT_EQ(Feed(100), S_OK);
    EXPECT_EQ(core.BytesWritten(), kMaxWavDataBytes + 100);
    EXPECT_EQ(sink.bytes.size(), 100u);
}

TEST_F(MendsTest, AnEmptyOutputIsDeletedByTheNameItWasOpenedUnder)
{
    const std::string opened = dir.File("opened.wav");
    const std::string later = dir.File("later.wav");
    ASSERT_EQ(Connect(opened), S_OK);
    // The name changes while the first file is still open. The Finish must delete the file it
    // opened, which holds no data, and leave alone the one at the new name.
    ASSERT_EQ(core.SetFileName(Widen(later).c_str()), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_FALSE(FileExists(opened));
    EXPECT_TRUE(FileExists(later));
}

TEST_F(MendsTest, TheHeaderCarriesTheFloatTag)
{
    const std::string path = dir.File("float.wav");
    // Two channels of 4 bytes make 8-byte frames, so the header must say 48,000 * 8 = 384,000
    // bytes per second, and the 80 bytes fed are ten whole frames.
    core.SetFormat({2, 32, 48000, WAVE_FORMAT_IEEE_FLOAT, 8});
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(80), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.formatTag, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(wav.bitsPerSample, 32);
    EXPECT_EQ(wav.blockAlign, 8);
    EXPECT_EQ(wav.avgBytesPerSec, 384'000u);
}

TEST_F(MendsTest, ANewConnectionFinishesTheEarlierFileAndStartsAtZero)
{
    const std::string first = dir.File("first.wav");
    const std::string second = dir.File("second.wav");
    ASSERT_EQ(Connect(first), S_OK);
    ASSERT_EQ(Feed(100), S_OK);
    core.SetFormat({1, 8, 22050, WAVE_FORMAT_PCM, 1}); // the new connection's format comes first
    // The format already belongs to the second file while the first is still open. Opening must
    // therefore finish the first header with the format it was opened under, as the checks on
    // `earlier` confirm.
    ASSERT_EQ(Connect(second), S_OK); // no finish in between
    EXPECT_EQ(core.StreamPosition(), 0);
    EXPECT_EQ(core.BytesWritten(), 0);
    const TestWav earlier = TestWav::Read(first);
    EXPECT_TRUE(earlier.SizesMatch());
    EXPECT_EQ(earlier.data, StreamBytes(0, 100));
    EXPECT_EQ(earlier.channels, 2) << "the earlier file keeps its own format";
    EXPECT_EQ(earlier.bitsPerSample, 16);
    EXPECT_EQ(earlier.samplesPerSec, 44100u);

    // The core's position restarted at 0 with the new output, so the test's stream restarts as
    // well.
    fed = 0;
    ASSERT_EQ(Feed(30), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav later = TestWav::Read(second);
    EXPECT_TRUE(later.SizesMatch());
    EXPECT_EQ(later.data, StreamBytes(0, 30));
    EXPECT_EQ(later.channels, 1);
}

TEST_F(MendsTest, ANewSinkOutputStartsAtZero)
{
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    ASSERT_EQ(Feed(100), S_OK);
    // The second open comes without a Finish, on the same sink; the counters must not carry over
    // the 100 bytes.
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    EXPECT_EQ(core.StreamPosition(), 0);
    EXPECT_EQ(core.BytesWritten(), 0);
}

TEST_F(MendsTest, ASinkInstalledOverAnOpenFileFinishesTheFileFirst)
{
    const std::string path = dir.File("before-sink.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(100), S_OK);
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 100));
    // The byte count restarts for the new target, but the stream position does not: after 50 more
    // bytes it stands at 150, and the sink's data begins at stream byte 100.
    EXPECT_EQ(core.BytesWritten(), 0);

    ASSERT_EQ(Feed(50), S_OK);
    EXPECT_EQ(core.StreamPosition(), 150);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(sink.bytes, StreamBytes(100, 50));
    // The 44 header bytes and the 100 data bytes; nothing sent to the sink ends up in the file.
    EXPECT_EQ(ReadFileBytes(path).size(), 144u);
}

#ifndef _WIN32

using standin::FileCall;

std::vector<BYTE> Joined(std::vector<BYTE> first, const std::vector<BYTE> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Armed faults outlive a test, so they are cleared on both sides of each one. The destructor here
// runs before the base class destroys the core, so the core's own cleanup meets no leftover fault.
class FileFaultTest : public MendsTest {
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
    // The call number is counted from the calls already made, so this hits the next WriteFile; the
    // last argument is the number of bytes that still get through.
    standin::FailNthCall(FileCall::WriteFile, standin::CallCount(FileCall::WriteFile) + 1, ERROR_DISK_FULL, 30);
    EXPECT_EQ(Feed(100), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_EQ(core.BytesWritten(), 128);
    EXPECT_EQ(core.StreamPosition(), 128);
    ASSERT_EQ(Feed(12), S_OK); // continues behind the counted data
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    // Bytes 100 to 127 of the failed buffer are kept, 128 to 199 are lost, and the next buffer
    // starts at 200.
    EXPECT_EQ(wav.data, Joined(StreamBytes(0, 128), StreamBytes(200, 12)));
}

TEST_F(FileFaultTest, TheFinishCutsOffAPartialFrameOfAFailedWrite)
{
    const std::string path = dir.File("cut.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(100), S_OK);
    // The failure leaves 130 data bytes on disk, 128 of them counted. No later write covers the 2
    // extra bytes, so the Finish has to cut them off.
    standin::FailNthCall(FileCall::WriteFile, standin::CallCount(FileCall::WriteFile) + 1, ERROR_DISK_FULL, 30);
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
    standin::FailNthCall(FileCall::WriteFile, standin::CallCount(FileCall::WriteFile) + 1, ERROR_DISK_FULL, 30);
    // The seek back behind the whole frames fails too. If it were not repeated before the next
    // write, the 12 bytes would land behind the partial frame, at data offset 130 instead of 128.
    // The caller still gets the error of the write.
    standin::FailNthCall(FileCall::SetFilePointer, standin::CallCount(FileCall::SetFilePointer) + 1, ERROR_DISK_FULL);
    EXPECT_EQ(Feed(100), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    ASSERT_EQ(Feed(12), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(TestWav::Read(path).data, Joined(StreamBytes(0, 128), StreamBytes(200, 12)));
}

TEST_F(FileFaultTest, APlaceholderThatCannotBeWrittenLeavesNoFile)
{
    const std::string path = dir.File("no-header.wav");
    ASSERT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
    // The placeholder header breaks off after 10 of its 44 bytes. The file is removed, and later
    // writes succeed without counting, as with no target.
    standin::FailNthCall(FileCall::WriteFile, standin::CallCount(FileCall::WriteFile) + 1, ERROR_DISK_FULL, 10);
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
    // The final header fails after 20 bytes, and the output stays open. The next data must go
    // behind the first 100 bytes and not to where the header write stopped; the second Finish then
    // describes all 110.
    standin::FailNthCall(FileCall::WriteFile, standin::CallCount(FileCall::WriteFile) + 1, ERROR_DISK_FULL, 20);
    EXPECT_EQ(core.Finish(), E_FAIL);
    ASSERT_EQ(Feed(10), S_OK);
    EXPECT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 110));
}

TEST_F(FileFaultTest, TheWriterClosesAFileWhoseFinishFailed)
{
    const std::string path = dir.File("abandoned.wav");
    {
        // A core of its own, so that the end of the scope destroys it while its output is still
        // unfinished.
        CWavWriterCore dying;
        ASSERT_EQ(dying.SetFileName(Widen(path).c_str()), S_OK);
        ASSERT_EQ(dying.OpenOutput(), S_OK);
        const std::vector<BYTE> data = StreamBytes(0, 100);
        ASSERT_EQ(dying.Write(data.data(), 100), S_OK);
        // The final header cannot be written.
        standin::FailNthCall(FileCall::WriteFile, standin::CallCount(FileCall::WriteFile) + 1, ERROR_DISK_FULL);
        ASSERT_EQ(dying.Finish(), E_FAIL);
    }
    EXPECT_EQ(ReadFileBytes(path).size(), 144u) << "the data stays";
    // A share mode of 0 makes this open fail on Windows while another handle to the file exists,
    // so success shows that the destructor closed it.
    const HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << "no handle is left open";
    if (exclusive != INVALID_HANDLE_VALUE)
        CloseHandle(exclusive);
}

#endif

} // namespace
