// Every file call (and allocation) of a whole output, failed in turn, with an exact oracle: an
// output that was opened and took data is on disk afterwards, a valid WAV file whose data is,
// byte for byte, the stream the writer reported as taken (GetPosition, after the finish) up to
// the failure, which is every buffer it accepted and at most the part of the failing one that
// reached the disk. Buffers delivered to be gathered are accepted before they are written: a
// failed write of them gives up what did not reach the disk, so there the data taken may end
// before the buffers accepted, but never holds a byte more. Only an output that took nothing
// may be missing; one that was never opened leaves at most the empty file of the creation
// test.
// Fault injection is the native stand-in's; the Windows target has none.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <algorithm>
#include <string>
#include <vector>

#include "standin/faults.h"

#include "tests/core/CoreTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

namespace {

using standin::Call;

// Gathered, the short buffers wait and the long one (over CWavWriterCore::kGatherBytes) goes
// straight through behind them.
constexpr LONG kBuffers[] = {1000, 37, 70000, 4096, 2, 500};
using Delivery = CWavWriterCore::Delivery;

struct OutputRun {
    bool opened = false;
    LONGLONG streamed = 0; // bytes of the buffers the writer accepted before the first failure
    LONGLONG taken = 0;    // the stream position the writer reported after the finish
};

// Names the file, connects, streams (the upstream filter stops at the first failure) and
// finishes; a failed finish is tried once more, as the writer's owner does when it goes.
OutputRun Output(const std::string &path, bool withData, bool durable, Delivery delivery)
{
    OutputRun run;
    CWavWriterCore core;
    EXPECT_EQ(core.SetFlushMode(durable ? ZELVO_FLUSH_DURABLE : ZELVO_FLUSH_NONE), S_OK);
    core.SetFileName(Widen(path).c_str()); // a failed creation test does not stop the connection
    EXPECT_EQ(core.ComputeRange(), S_OK);
    if (FAILED(core.OpenOutput()))
        return run;
    run.opened = true;
    if (withData) {
        for (LONG length : kBuffers) {
            const std::vector<BYTE> buffer = StreamBytes(run.streamed, static_cast<size_t>(length));
            if (FAILED(core.Write(buffer.data(), length, delivery)))
                break;
            run.streamed += length;
        }
    }
    if (FAILED(core.Finish()))
        core.Finish();
    run.taken = core.StreamPosition();
    return run;
}

struct FaultRow {
    const char *name;
    Call call;
    DWORD error;
    DWORD partial;
    bool withData;
    // Every run, the clean one too, has its third WriteFile (the second buffer) fail after
    // kShortWrite bytes: a partial frame that the finish cuts off.
    bool afterShortWrite;
    bool durable = false; // flush mode 1: the flushes among the calls
    Delivery delivery = Delivery::Now;
};

constexpr DWORD kShortWrite = 17;

std::ostream &operator<<(std::ostream &out, const FaultRow &row) { return out << row.name; }

void ExpectExactFile(const std::string &path, const OutputRun &run, const FaultRow &row)
{
    // What the writer took of the failing buffer is what reached the disk of it, at most.
    const DWORD reached = std::max(row.partial, row.afterShortWrite ? kShortWrite : 0);
    if (row.delivery == Delivery::Now) {
        EXPECT_GE(run.taken, run.streamed);
    }
    EXPECT_LE(run.taken, run.streamed + static_cast<LONGLONG>(reached));
    if (run.taken > 0) {
        ASSERT_TRUE(FileExists(path)) << "an output that took " << run.taken << " bytes is kept";
        const TestWav wav = TestWav::Read(path);
        EXPECT_TRUE(wav.SizesMatch()) << "data size " << wav.dataSize << ", " << wav.data.size() << " bytes behind";
        EXPECT_EQ(static_cast<LONGLONG>(wav.data.size()), run.taken);
        EXPECT_EQ(wav.data, StreamBytes(0, static_cast<size_t>(run.taken)));
        return;
    }
    if (!FileExists(path))
        return; // nothing was delivered
    const std::vector<BYTE> bytes = ReadFileBytes(path);
    if (!run.opened) {
        EXPECT_TRUE(bytes.empty()) << "only the creation test's empty file is left";
        return;
    }
    // An opened output without data is deleted; it stays only when the deletion failed, then
    // with a header that describes no data.
    EXPECT_EQ(row.call, Call::DeleteFileW) << "an empty output is deleted";
    const TestWav wav = TestWav::Parse(bytes);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_TRUE(wav.data.empty());
}

const FaultRow kFaults[] = {
    {"CreateFileW",            Call::CreateFileW,    ERROR_ACCESS_DENIED, 0,  true,  false},
    {"WriteFile",              Call::WriteFile,      ERROR_DISK_FULL,     0,  true,  false},
    {"WriteFilePartly",        Call::WriteFile,      ERROR_DISK_FULL,     17, true,  false},
    // A disk file is written at offsets: its one seek is the finish's, to cut a partial frame.
    {"SetFilePointer",         Call::SetFilePointer, ERROR_ACCESS_DENIED, 0,  true,  true},
    {"SetEndOfFile",           Call::SetEndOfFile,   ERROR_DISK_FULL,     0,  true,  true},
    {"CloseHandle",            Call::CloseHandle,    ERROR_ACCESS_DENIED, 0,  true,  false},
    {"DeleteFileW",            Call::DeleteFileW,    ERROR_ACCESS_DENIED, 0,  false, false},
    {"CreateFileWWithoutData", Call::CreateFileW,    ERROR_ACCESS_DENIED, 0,  false, false},
    {"WriteFileWithoutData",   Call::WriteFile,      ERROR_DISK_FULL,     5,  false, false},
    {"FlushFileBuffers",       Call::FlushFileBuffers, ERROR_IO_DEVICE,   0,  true,  false, true},
    {"WriteFileDurable",       Call::WriteFile,      ERROR_DISK_FULL,     0,  true,  false, true},
    {"SetEndOfFileDurable",    Call::SetEndOfFile,   ERROR_DISK_FULL,     0,  true,  true,  true},
    {"WriteFileGathered",      Call::WriteFile,      ERROR_DISK_FULL,     0,  true,  false, false, Delivery::MayGather},
    {"WriteFilePartlyGathered", Call::WriteFile,     ERROR_DISK_FULL,     17, true,  false, false, Delivery::MayGather},
    {"WriteFileGatheredDurable", Call::WriteFile,    ERROR_DISK_FULL,     0,  true,  false, true,  Delivery::MayGather},
    {"FlushFileBuffersGathered", Call::FlushFileBuffers, ERROR_IO_DEVICE, 0,  true,  false, true,  Delivery::MayGather},
    {"SetEndOfFileGathered",   Call::SetEndOfFile,   ERROR_DISK_FULL,     0,  true,  true,  false, Delivery::MayGather},
    {"AllocationGathered",     Call::Allocation,     0,                   0,  true,  false, false, Delivery::MayGather},
    {"Allocation",             Call::Allocation,     0,                   0,  true,  false},
};

class FaultLoopTest : public testing::TestWithParam<FaultRow> {
protected:
    ~FaultLoopTest() override { standin::ClearFaults(); }
};

TEST_P(FaultLoopTest, EveryFailureKeepsExactlyTheDataTaken)
{
    const FaultRow &row = GetParam();
    TempDir dir;
    const auto planShortWrite = [&] {
        if (row.afterShortWrite)
            standin::FailNthCall(Call::WriteFile, 3, ERROR_DISK_FULL, kShortWrite);
    };
    standin::ClearFaults();
    planShortWrite();
    const OutputRun clean = Output(dir.File("clean.wav"), row.withData, row.durable, row.delivery);
    ASSERT_TRUE(clean.opened);
    ExpectExactFile(dir.File("clean.wav"), clean, row);
    if (!row.afterShortWrite) {
        EXPECT_EQ(clean.taken, clean.streamed) << "without a failure every buffer accepted is taken";
    }
    const int calls = standin::CallCount(row.call);
    ASSERT_GT(calls, 0) << "the output makes this call";
    for (int nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE("failing call " + std::to_string(nth) + " of " + std::to_string(calls));
        const std::string path = dir.File("fault" + std::to_string(nth) + ".wav");
        standin::ClearFaults();
        planShortWrite();
        standin::FailNthCall(row.call, nth, row.error, row.partial);
        const OutputRun run = Output(path, row.withData, row.durable, row.delivery);
        standin::ClearFaults();
        ExpectExactFile(path, run, row);
    }
}

INSTANTIATE_TEST_SUITE_P(Core, FaultLoopTest, testing::ValuesIn(kFaults), testing::PrintToStringParamName());

} // namespace

#endif
