// Every file call of a whole output, failed in turn: whatever fails, the file left on disk is
// absent, the empty file of the creation test (when no output could be opened), or a valid
// WAV file whose header counts exactly the bytes behind it, which begin the stream.
// Fault injection is the native stand-in's; the Windows target has none.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <string>
#include <vector>

#include "standin/faults.h"

#include "CoreTestSupport.h"
#include "TestFiles.h"
#include "TestWav.h"

namespace {

using standin::FileCall;

constexpr LONG kBuffers[] = {1000, 37, 4096, 2, 500};

struct OutputRun {
    bool opened = false;
    LONGLONG streamed = 0; // bytes of the stream taken before the first failure
    LONGLONG offered = 0;  // and with the buffer that failed, of which a part may be in the file
};

// Names the file, connects, streams (the upstream filter stops at the first failure) and
// finishes; a failed finish is tried once more, as the writer's owner does when it goes.
OutputRun Output(const std::string &path, bool withData)
{
    OutputRun run;
    CWavWriterCore core;
    core.SetFileName(Widen(path).c_str()); // a failed creation test does not stop the connection
    EXPECT_EQ(core.ComputeRange(), S_OK);
    if (FAILED(core.OpenOutput()))
        return run;
    run.opened = true;
    if (withData) {
        for (LONG length : kBuffers) {
            const std::vector<BYTE> buffer = StreamBytes(run.streamed, static_cast<size_t>(length));
            run.offered += length;
            if (FAILED(core.Write(buffer.data(), length)))
                break;
            run.streamed += length;
        }
    }
    if (FAILED(core.Finish()))
        core.Finish();
    return run;
}

void ExpectSoundFile(const std::string &path, const OutputRun &run)
{
    if (!FileExists(path))
        return;
    const std::vector<BYTE> bytes = ReadFileBytes(path);
    if (bytes.empty()) {
        EXPECT_FALSE(run.opened) << "an opened output leaves no empty file";
        return;
    }
    const TestWav wav = TestWav::Parse(bytes);
    EXPECT_TRUE(wav.SizesMatch()) << bytes.size() << " bytes, data size " << wav.dataSize;
    EXPECT_LE(static_cast<LONGLONG>(wav.data.size()), run.offered);
    EXPECT_EQ(wav.data, StreamBytes(0, wav.data.size()));
}

struct FaultRow {
    const char *name;
    FileCall call;
    DWORD error;
    DWORD partial;
    bool withData;
    // Every run, the clean one too, has its third WriteFile (the second buffer) fail after 17
    // bytes: a partial frame that the finish cuts off.
    bool afterShortWrite;
};

std::ostream &operator<<(std::ostream &out, const FaultRow &row) { return out << row.name; }

const FaultRow kFaults[] = {
    {"CreateFileW",            FileCall::CreateFileW,    ERROR_ACCESS_DENIED, 0,  true,  false},
    {"WriteFile",              FileCall::WriteFile,      ERROR_DISK_FULL,     0,  true,  false},
    {"WriteFilePartly",        FileCall::WriteFile,      ERROR_DISK_FULL,     17, true,  false},
    {"SetFilePointer",         FileCall::SetFilePointer, ERROR_ACCESS_DENIED, 0,  true,  false},
    {"SetEndOfFile",           FileCall::SetEndOfFile,   ERROR_DISK_FULL,     0,  true,  true},
    {"CloseHandle",            FileCall::CloseHandle,    ERROR_ACCESS_DENIED, 0,  true,  false},
    {"DeleteFileW",            FileCall::DeleteFileW,    ERROR_ACCESS_DENIED, 0,  false, false},
    {"CreateFileWWithoutData", FileCall::CreateFileW,    ERROR_ACCESS_DENIED, 0,  false, false},
    {"WriteFileWithoutData",   FileCall::WriteFile,      ERROR_DISK_FULL,     5,  false, false},
};

class FaultLoopTest : public testing::TestWithParam<FaultRow> {
protected:
    ~FaultLoopTest() override { standin::ClearFaults(); }
};

TEST_P(FaultLoopTest, EveryFailureLeavesASoundFile)
{
    const FaultRow &row = GetParam();
    TempDir dir;
    const auto planShortWrite = [&] {
        if (row.afterShortWrite)
            standin::FailNthCall(FileCall::WriteFile, 3, ERROR_DISK_FULL, 17);
    };
    standin::ClearFaults();
    planShortWrite();
    const OutputRun clean = Output(dir.File("clean.wav"), row.withData);
    ASSERT_TRUE(clean.opened);
    const int calls = standin::CallCount(row.call);
    ASSERT_GT(calls, 0) << "the output makes this call";
    for (int nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE("failing call " + std::to_string(nth) + " of " + std::to_string(calls));
        const std::string path = dir.File("fault" + std::to_string(nth) + ".wav");
        standin::ClearFaults();
        planShortWrite();
        standin::FailNthCall(row.call, nth, row.error, row.partial);
        const OutputRun run = Output(path, row.withData);
        standin::ClearFaults();
        ExpectSoundFile(path, run);
    }
}

INSTANTIATE_TEST_SUITE_P(Core, FaultLoopTest, testing::ValuesIn(kFaults), testing::PrintToStringParamName());

} // namespace

#endif
