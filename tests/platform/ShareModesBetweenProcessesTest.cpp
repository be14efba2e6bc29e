// Share modes hold between processes as on the platform: a child process holds a handle of a
// file, and the parent's open of the same file succeeds or fails with ERROR_SHARING_VIOLATION
// as the two handles' access and share modes decide, without touching the file on a refusal.
// Once the child has gone, every open succeeds again. The platform itself keeps its share
// modes between processes: this checks the native stand-in.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

#include <windows.h>

#include "tests/support/TestFiles.h"

namespace {

struct ShareCase {
    const char *name;
    DWORD heldAccess;
    DWORD heldShare;
    DWORD access;
    DWORD share;
    bool opens;
};

void PrintTo(const ShareCase &row, std::ostream *out) { *out << row.name; }

constexpr DWORD kRead = GENERIC_READ;
constexpr DWORD kWrite = GENERIC_WRITE;
constexpr DWORD kBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A child process that opens the file, tells the parent, and holds the handle until the
// parent writes to it or goes.
class HoldingChild {
public:
    HoldingChild(const std::string &path, DWORD access, DWORD share)
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        child = fork();
        if (child == 0) {
            close(ready[0]);
            close(release[1]);
            const HANDLE file = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
            const char opened = file != INVALID_HANDLE_VALUE ? 'y' : 'n';
            if (write(ready[1], &opened, 1) == 1) {
                char byte;
                while (read(release[0], &byte, 1) < 0) {
                }
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        releaseDescriptor = release[1];
        char opened = 'n';
        holding = read(ready[0], &opened, 1) == 1 && opened == 'y';
        close(ready[0]);
    }
    ~HoldingChild() { Release(); }
    HoldingChild(const HoldingChild &) = delete;
    HoldingChild &operator=(const HoldingChild &) = delete;

    bool Holding() const { return holding; }

    void Release()
    {
        if (releaseDescriptor >= 0) {
            close(releaseDescriptor);
            releaseDescriptor = -1;
        }
        if (child > 0) {
            int status = 0;
            waitpid(child, &status, 0);
            child = -1;
        }
    }

private:
    pid_t child = -1;
    int releaseDescriptor = -1;
    bool holding = false;
};

std::string Contents(const std::string &path)
{
    std::string text;
    if (std::FILE *file = std::fopen(path.c_str(), "rb")) {
        char buffer[64];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

class ShareModesBetweenProcesses : public testing::TestWithParam<ShareCase> {};

TEST_P(ShareModesBetweenProcesses, DecideTheSecondOpen)
{
    const ShareCase &row = GetParam();
    TempDir folder;
    const std::string path = folder.File("held.wav");
    {
        std::FILE *file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("the first writer's data", file);
        std::fclose(file);
    }
    HoldingChild child(path, row.heldAccess, row.heldShare);
    ASSERT_TRUE(child.Holding());

    // CREATE_ALWAYS would truncate the file: a refused open must not.
    const HANDLE second = CreateFileA(path.c_str(), row.access, row.share, nullptr,
                                      row.access & GENERIC_WRITE ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
    if (row.opens) {
        EXPECT_NE(second, INVALID_HANDLE_VALUE) << GetLastError();
    } else {
        EXPECT_EQ(second, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(Contents(path), "the first writer's data");
    }
    if (second != INVALID_HANDLE_VALUE)
        CloseHandle(second);

    // The child's handle goes with the child.
    child.Release();
    const HANDLE after = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(after, INVALID_HANDLE_VALUE) << GetLastError();
    if (after != INVALID_HANDLE_VALUE)
        CloseHandle(after);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ShareModesBetweenProcesses,
    testing::Values(
        // The writer's own output: written, shared for reading only.
        ShareCase{"second_writer_refused", kWrite, FILE_SHARE_READ, kWrite, 0, false},
        ShareCase{"second_writer_sharing_everything_refused", kWrite, FILE_SHARE_READ, kWrite, kBoth, false},
        ShareCase{"reader_beside_writer", kWrite, FILE_SHARE_READ, kRead, kBoth, true},
        // A reader that shares nothing keeps writers and readers out.
        ShareCase{"writer_beside_exclusive_reader_refused", kRead, 0, kWrite, kBoth, false},
        ShareCase{"reader_beside_exclusive_reader_refused", kRead, 0, kRead, kBoth, false},
        // An open that would deny what the held handle already does.
        ShareCase{"reader_denying_writes_to_a_writer_refused", kWrite, kBoth, kRead, FILE_SHARE_READ, false},
        ShareCase{"writers_sharing_writes", kWrite, kBoth, kWrite, kBoth, true},
        ShareCase{"readers_sharing_reads", kRead, FILE_SHARE_READ, kRead, FILE_SHARE_READ, true},
        // A handle without data access takes part in no share check.
        ShareCase{"attributes_only_beside_exclusive", 0, 0, kWrite, kBoth, true}),
    [](const testing::TestParamInfo<ShareCase> &info) { return std::string(info.param.name); });

} // namespace

#endif
