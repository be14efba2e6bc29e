// What a handle is open on (GetFileType), what a name is (GetFileAttributesW), and what
// DeleteFile refuses to remove: folders, devices and pipes. The first tests run against the stand-in natively and against Wine's
// kernel32; the device nodes are made with mknod, natively and as root only.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <utility>

#include "tests/support/TestFiles.h"

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace {

#ifdef _WIN32
const char *const kNullDevice = "NUL";
#else
const char *const kNullDevice = "/dev/null";
#endif

DWORD TypeOfOpened(const std::string &name, DWORD access)
{
    CFileHandle file(CreateFileA(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    EXPECT_TRUE(file) << name << ": " << GetLastError();
    return GetFileType(file.Get());
}

TEST(FileTypes, AFileIsOnDiskAndTheNullDeviceACharacterDevice)
{
    TempDir dir;
    WriteFileBytes(dir.File("file.wav"), {1, 2, 3});
    EXPECT_EQ(TypeOfOpened(dir.File("file.wav"), GENERIC_WRITE), static_cast<DWORD>(FILE_TYPE_DISK));
    EXPECT_EQ(TypeOfOpened(kNullDevice, GENERIC_WRITE), static_cast<DWORD>(FILE_TYPE_CHAR));
}

TEST(FileTypes, AHandleThatIsNotOpenIsUnknown)
{
    TempDir dir;
    const HANDLE file = CreateFileA(dir.File("closed.wav").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(file));
    SetLastError(0);
    EXPECT_EQ(GetFileType(file), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// What GetFileAttributesW says of a name: a folder, a file, and no such name (with the error
// for a missing file and for a missing folder).
TEST(FileAttributes, AFolderAFileAndNoName)
{
    TempDir dir;
    WriteFileBytes(dir.File("file.wav"), {1, 2, 3});
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder")));
    const DWORD file = GetFileAttributesW(Widen(dir.File("file.wav")).c_str());
    ASSERT_NE(file, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(file & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT), 0u);
    const DWORD folder = GetFileAttributesW(Widen(dir.File("folder")).c_str());
    ASSERT_NE(folder, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(folder & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT), FILE_ATTRIBUTE_DIRECTORY);
    for (const auto &[name, error] : {std::pair{"missing.wav", ERROR_FILE_NOT_FOUND},
                                      std::pair{"no-folder/missing.wav", ERROR_PATH_NOT_FOUND}}) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(Widen(dir.File(name)).c_str()), INVALID_FILE_ATTRIBUTES) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(error)) << name;
    }
}

#ifndef _WIN32
// A symbolic link is a reparse point, not followed: to a file, to a folder, and to no file.
// (Wine does not report its Unix links so; the platform reports its own links so.)
TEST(FileAttributes, ASymbolicLinkIsAReparsePoint)
{
    TempDir dir;
    WriteFileBytes(dir.File("file.wav"), {1, 2, 3});
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder")));
    for (const auto &[link, target, attributes] :
         {std::tuple{"to-file", "file.wav", FILE_ATTRIBUTE_REPARSE_POINT},
          std::tuple{"to-folder", "folder", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
          std::tuple{"to-nothing", "missing.wav", FILE_ATTRIBUTE_REPARSE_POINT}}) {
        std::filesystem::create_symlink(target, dir.File(link));
        EXPECT_EQ(GetFileAttributesW(Widen(dir.File(link)).c_str()), attributes) << link;
    }
}

TEST(FileTypes, APipeIsAPipe)
{
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // Reading and writing, the open does not wait for a peer.
    EXPECT_EQ(TypeOfOpened(fifo, GENERIC_READ | GENERIC_WRITE), static_cast<DWORD>(FILE_TYPE_PIPE));
}

// Every kind of name DeleteFile does not remove: refused with ERROR_ACCESS_DENIED through both
// calls, and still there afterwards.
struct Undeletable {
    const char *label;
    mode_t mode; // for mknod; 0: a folder
    dev_t device;
};

std::ostream &operator<<(std::ostream &out, const Undeletable &row) { return out << row.label; }

class DeleteRefused : public testing::TestWithParam<Undeletable> {};

TEST_P(DeleteRefused, TheNameStays)
{
    const Undeletable &row = GetParam();
    TempDir dir;
    const std::string name = dir.File("node");
    if (row.mode == 0) {
        ASSERT_TRUE(std::filesystem::create_directory(name));
    } else if (mknod(name.c_str(), row.mode | 0600, row.device) != 0) {
        if (errno == EPERM)
            GTEST_SKIP() << "mknod needs root (CAP_MKNOD), which this run does not have";
        FAIL() << "mknod: " << std::strerror(errno);
    }
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA(name.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(Widen(name).c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    struct stat status;
    ASSERT_EQ(lstat(name.c_str(), &status), 0) << "the node is gone";
    EXPECT_EQ(status.st_mode & S_IFMT, row.mode == 0 ? S_IFDIR : row.mode);
}

INSTANTIATE_TEST_SUITE_P(Platform, DeleteRefused,
                         testing::Values(Undeletable{"CharacterDevice", S_IFCHR, makedev(1, 7)},
                                         Undeletable{"BlockDevice", S_IFBLK, makedev(7, 200)},
                                         Undeletable{"Pipe", S_IFIFO, 0},
                                         Undeletable{"Folder", 0, 0}),
                         testing::PrintToStringParamName());
#endif

} // namespace
