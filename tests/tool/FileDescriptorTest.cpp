// The native tool's owner of a POSIX file descriptor: closed when the owner goes or resets, and
// Reset answering close's result.
#ifndef _WIN32
#include "tool/host_system/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

bool IsOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

TEST(FileDescriptor, IsClosedWhenTheOwnerGoes)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    {
        const CFileDescriptor read(ends[0]);
        CFileDescriptor write;
        write.Attach(ends[1]);
        EXPECT_TRUE(IsOpen(ends[0]));
        EXPECT_TRUE(IsOpen(ends[1]));
        EXPECT_TRUE(write.Reset());
        EXPECT_FALSE(IsOpen(ends[1])) << "closed at the reset";
        EXPECT_TRUE(IsOpen(ends[0]));
    }
    EXPECT_FALSE(IsOpen(ends[0])) << "closed when the owner went";
}

TEST(FileDescriptor, ResetAnswersAFailedClose)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[1]);
    // A descriptor number no longer open: close fails with EBADF, and the owner is empty.
    CFileDescriptor stale(ends[1]);
    const CFileDescriptor read(ends[0]);
    EXPECT_FALSE(stale.Reset());
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(stale);
}

TEST(FileDescriptor, DetachHandsTheDescriptorOn)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const CFileDescriptor write(ends[1]);
    {
        CFileDescriptor read(ends[0]);
        EXPECT_EQ(read.Detach(), ends[0]);
    }
    EXPECT_TRUE(IsOpen(ends[0])) << "handed on, not closed";
    close(ends[0]);
}

} // namespace
#endif
