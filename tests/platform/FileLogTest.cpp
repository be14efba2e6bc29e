// The stand-in's log of file events, on which the power-cut test rebuilds a file's possible
// states: every write that moved bytes (where and what, of a short write only what reached the
// file), every cut or extension, every successful flush, in their order, and nothing outside
// StartFileLog .. StopFileLog. Native only: the platform itself has no such log.
#ifndef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "standin/faults.h"
#include "standin/file_log.h"
#include "tests/support/TestFiles.h"

namespace {

using standin::FileEvent;

TEST(FileLog, RecordsWritesCutsAndFlushesInTheirOrder)
{
    TempDir dir;
    CFileHandle file(CreateFileA(dir.File("logged.wav").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    const BYTE bytes[] = {1, 2, 3, 4, 5};
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.Get(), bytes, 2, &written, nullptr)); // before the log: not recorded

    standin::StartFileLog();
    ASSERT_TRUE(WriteFile(file.Get(), bytes, 5, &written, nullptr));
    ASSERT_TRUE(FlushFileBuffers(file.Get()));
    ASSERT_NE(SetFilePointer(file.Get(), 1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    ASSERT_TRUE(WriteFile(file.Get(), bytes + 3, 2, &written, nullptr));
    ASSERT_TRUE(SetEndOfFile(file.Get()));
    standin::ClearFaults();
    standin::FailNthCall(standin::Call::WriteFile, 1, ERROR_DISK_FULL, 1);
    EXPECT_FALSE(WriteFile(file.Get(), bytes, 4, &written, nullptr)) << "one byte reaches the file, then failure";
    standin::FailNthCall(standin::Call::FlushFileBuffers, 1, ERROR_IO_DEVICE);
    EXPECT_FALSE(FlushFileBuffers(file.Get())) << "a failed flush promises nothing";
    ASSERT_TRUE(WriteFile(file.Get(), bytes, 0, &written, nullptr)); // moves no byte: not recorded
    const std::vector<FileEvent> log = standin::StopFileLog();
    standin::ClearFaults();
    ASSERT_TRUE(WriteFile(file.Get(), bytes, 1, &written, nullptr)); // after the log: not recorded

    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].kind, FileEvent::Kind::Write);
    EXPECT_EQ(log[0].file, file.Get());
    EXPECT_EQ(log[0].offset, 2);
    EXPECT_EQ(log[0].bytes, std::vector<BYTE>(bytes, bytes + 5));
    EXPECT_EQ(log[1].kind, FileEvent::Kind::Flush);
    EXPECT_EQ(log[2].kind, FileEvent::Kind::Write);
    EXPECT_EQ(log[2].offset, 1);
    EXPECT_EQ(log[2].bytes, std::vector<BYTE>({4, 5}));
    EXPECT_EQ(log[3].kind, FileEvent::Kind::SetEnd);
    EXPECT_EQ(log[3].offset, 3);
    EXPECT_EQ(log[4].kind, FileEvent::Kind::Write);
    EXPECT_EQ(log[4].offset, 3);
    EXPECT_EQ(log[4].bytes, std::vector<BYTE>({1}));
    EXPECT_TRUE(standin::StopFileLog().empty()) << "a stopped log records nothing";
}

} // namespace
#endif
