// The stand-in's planned failures of file calls, and a real full disk. Native only: the
// platform itself has no such control.
#ifndef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "standin/faults.h"

using standin::FileCall;

namespace {

const std::vector<FileCall> allCalls = {FileCall::CreateFileA,  FileCall::WriteFile,   FileCall::SetFilePointer,
                                        FileCall::SetEndOfFile, FileCall::CloseHandle, FileCall::DeleteFileA};

struct Outcome {
    FileCall call;
    bool succeeded;
    DWORD error; // GetLastError after a failure
};

// The file calls of a writer's life, each outcome recorded: create, header, data, rewrite the
// header, cut, close, and a deletion of the file.
std::vector<Outcome> RunFileCalls(const std::string &path)
{
    std::vector<Outcome> outcomes;
    const auto record = [&](FileCall call, bool succeeded) {
        outcomes.push_back({call, succeeded, succeeded ? 0 : GetLastError()});
    };
    const BYTE bytes[44] = {};
    DWORD written = 0;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    record(FileCall::CreateFileA, file != INVALID_HANDLE_VALUE);
    record(FileCall::WriteFile, WriteFile(file, bytes, 44, &written, nullptr));
    record(FileCall::WriteFile, WriteFile(file, bytes, 20, &written, nullptr));
    record(FileCall::SetFilePointer, SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER);
    record(FileCall::WriteFile, WriteFile(file, bytes, 44, &written, nullptr));
    record(FileCall::SetFilePointer, SetFilePointer(file, 54, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER);
    record(FileCall::SetEndOfFile, SetEndOfFile(file));
    record(FileCall::CloseHandle, CloseHandle(file));
    record(FileCall::DeleteFileA, DeleteFileA(path.c_str()));
    return outcomes;
}

class Faults : public testing::Test {
protected:
    ~Faults() override { standin::ClearFaults(); }
    TempDir dir;
};

TEST_F(Faults, EveryCallFailsInTurnAndOnlyThatOne)
{
    const std::string path = dir.File("fault.wav");
    standin::ClearFaults();
    const std::vector<Outcome> clean = RunFileCalls(path);
    for (const Outcome &outcome : clean)
        ASSERT_TRUE(outcome.succeeded);
    std::vector<int> counts;
    for (const FileCall call : allCalls)
        counts.push_back(standin::CallCount(call));

    constexpr DWORD injected = ERROR_IO_DEVICE;
    for (std::size_t kind = 0; kind < allCalls.size(); ++kind) {
        const FileCall call = allCalls[kind];
        ASSERT_GT(counts[kind], 0);
        for (int nth = 1; nth <= counts[kind]; ++nth) {
            standin::ClearFaults();
            standin::FailNthCall(call, nth, injected);
            const std::vector<Outcome> outcomes = RunFileCalls(path);
            standin::ClearFaults();
            DeleteFileA(path.c_str());
            if (call == FileCall::CreateFileA) {
                // Nothing was opened: every call on the handle fails as well.
                EXPECT_FALSE(outcomes[0].succeeded);
                EXPECT_EQ(outcomes[0].error, injected);
                continue;
            }
            int seen = 0;
            for (const Outcome &outcome : outcomes) {
                const bool planned = outcome.call == call && ++seen == nth;
                EXPECT_EQ(outcome.succeeded, !planned) << "call " << static_cast<int>(outcome.call) << " #" << seen;
                if (planned) {
                    EXPECT_EQ(outcome.error, injected);
                }
            }
        }
    }
}

TEST_F(Faults, CallCountsRestartAtClear)
{
    standin::ClearFaults();
    RunFileCalls(dir.File("count.wav"));
    EXPECT_EQ(standin::CallCount(FileCall::WriteFile), 3);
    EXPECT_EQ(standin::CallCount(FileCall::SetFilePointer), 2);
    standin::ClearFaults();
    for (const FileCall call : allCalls)
        EXPECT_EQ(standin::CallCount(call), 0);
}

TEST_F(Faults, ShortWriteThenFailure)
{
    const std::string path = dir.File("short.wav");
    CFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file.IsOpen());
    standin::ClearFaults();
    standin::FailNthCall(FileCall::WriteFile, 2, ERROR_DISK_FULL, 3);
    standin::FailNthCall(FileCall::WriteFile, 3, ERROR_DISK_FULL, 100);
    const std::vector<BYTE> data = {1, 2, 3, 4, 5, 6, 7, 8};
    const DWORD expectedWritten[] = {8, 3, 8, 8};
    const BOOL expectedResult[] = {TRUE, FALSE, FALSE, TRUE};
    for (int i = 0; i < 4; ++i) {
        DWORD written = 0xDEADBEEF;
        EXPECT_EQ(WriteFile(file.Get(), data.data(), 8, &written, nullptr), expectedResult[i]) << "write " << i + 1;
        EXPECT_EQ(written, expectedWritten[i]) << "write " << i + 1;
        if (!expectedResult[i]) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        }
    }
    file.Close();
    std::vector<BYTE> expected = data;
    expected.insert(expected.end(), data.begin(), data.begin() + 3);
    expected.insert(expected.end(), data.begin(), data.end()); // the partial count exceeds the write
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(Faults, FailedCreateLeavesTheFileUntouched)
{
    const std::string path = dir.File("kept.wav");
    WriteFileBytes(path, {9, 9, 9});
    standin::ClearFaults();
    standin::FailNthCall(FileCall::CreateFileA, 1, ERROR_ACCESS_DENIED);
    CFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFileBytes(path), (std::vector<BYTE>{9, 9, 9}));
}

TEST_F(Faults, FailedCloseStillReleasesTheFile)
{
    const std::string path = dir.File("closed.wav");
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    standin::ClearFaults();
    standin::FailNthCall(FileCall::CloseHandle, 1, ERROR_IO_DEVICE);
    EXPECT_FALSE(CloseHandle(file));
    CFileHandle again(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_TRUE(again.IsOpen()) << "no share mode of the closed handle is left";
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(DiskFull, WriteFileReportsErrorDiskFull)
{
    CFileHandle full(CreateFileA("/dev/full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(full.IsOpen()) << GetLastError();
    const BYTE data[64] = {};
    DWORD written = 0xDEADBEEF;
    EXPECT_FALSE(WriteFile(full.Get(), data, sizeof data, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(written, 0u);
}

} // namespace
#endif
