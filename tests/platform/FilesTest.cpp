// The Win32 file calls as the system relies on them. The same tests run against the stand-in
// natively and against Wine's kernel32 on the windows target.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestFiles.h"

namespace {

// The content of each file that a refused call has to leave alone. It is not empty, so a
// truncation by a call that should have failed shows when the file is read back.
const std::vector<BYTE> payload = {'p', 'a', 'y', 'l', 'o', 'a', 'd'};

// Returns the raw handle, or INVALID_HANDLE_VALUE on failure, so the caller has to close it,
// mostly by passing it straight to a CFileHandle. Nothing is done after CreateFileA, so its last
// error is still there for the caller to read.
HANDLE Open(const std::string &path, DWORD access, DWORD share, DWORD disposition)
{
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The error a failed call left, with a marker set before so that a call that sets none shows.
constexpr DWORD untouched = 0xDEADBEEF;

// ---- Share modes ------------------------------------------------------------------------------

struct ShareCase {
    const char *label;
    // The first open has no disposition of its own: the test uses OPEN_EXISTING for it, so it
    // cannot alter the content before the second open is tried.
    DWORD firstAccess, firstShare;
    DWORD secondAccess, secondShare, secondDisposition;
    DWORD expectedError; // after the second open: its failure, or the error a success leaves
    // Read back after both handles are closed.
    std::vector<BYTE> expectedContent;
};

class ShareModes : public testing::TestWithParam<ShareCase> {};

// The check runs both ways: the second open's access must be allowed by the first handle's share
// mode, and the first handle's access by the second's. In "ReaderMustShareWriting" the first
// handle lets readers in, but the second shares only reading while the first writes, so it is
// refused.
TEST_P(ShareModes, SecondOpenMeetsTheFirstHandlesShareMode)
{
    const ShareCase &row = GetParam();
    TempDir dir;
    const std::string path = dir.File("shared.wav");
    WriteFileBytes(path, payload);

    CFileHandle first(Open(path, row.firstAccess, row.firstShare, OPEN_EXISTING));
    ASSERT_TRUE(first) << GetLastError();
    SetLastError(untouched);
    CFileHandle second(Open(path, row.secondAccess, row.secondShare, row.secondDisposition));
    // Taken at once, before an assertion or the closing of a handle can change the thread's last
    // error.
    const DWORD error = GetLastError();
    // Two codes count as success, because CREATE_ALWAYS over an existing file succeeds and still
    // leaves ERROR_ALREADY_EXISTS.
    EXPECT_EQ(static_cast<bool>(second), row.expectedError == ERROR_SUCCESS || row.expectedError == ERROR_ALREADY_EXISTS);
    EXPECT_EQ(error, row.expectedError);
    // Both handles are closed before the content is read, so that their share modes cannot get in
    // the way of the reading.
    second.Reset();
    first.Reset();
    EXPECT_EQ(ReadFileBytes(path), row.expectedContent) << "a refused open leaves the file untouched";
}

// The empty content left when CREATE_ALWAYS is let in and cuts the seven bytes to none.
const std::vector<BYTE> truncated;

// Two rows are not decided by the share modes. An open with access 0 asks for no reading, writing
// or deleting, so it passes even an exclusive writer while sharing nothing. CREATE_NEW fails on
// the existing name before sharing counts, hence ERROR_FILE_EXISTS and not
// ERROR_SHARING_VIOLATION. The labels become test names, so they have to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Platform, ShareModes,
    testing::Values(
        ShareCase{"ExclusiveWriterRefusesWriter", GENERIC_WRITE, 0, GENERIC_WRITE, 0, CREATE_ALWAYS,
                  ERROR_SHARING_VIOLATION, payload},
        ShareCase{"ExclusiveWriterRefusesSharingReader", GENERIC_WRITE, 0, GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, ERROR_SHARING_VIOLATION, payload},
        ShareCase{"ReadSharingWriterRefusesExclusiveCreate", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_WRITE, 0,
                  CREATE_ALWAYS, ERROR_SHARING_VIOLATION, payload},
        ShareCase{"ReadSharingWriterRefusesSecondWriter", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, ERROR_SHARING_VIOLATION, payload},
        ShareCase{"ReaderMustShareWriting", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ,
                  OPEN_EXISTING, ERROR_SHARING_VIOLATION, payload},
        ShareCase{"ReaderSharingWritingIsLetIn", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, ERROR_SUCCESS, payload},
        ShareCase{"FullySharedWriterLetsCreateTruncate", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, ERROR_ALREADY_EXISTS, truncated},
        ShareCase{"ReadersSharingReading", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ,
                  OPEN_EXISTING, ERROR_SUCCESS, payload},
        ShareCase{"OpenWithoutDataAccessIsNoConflict", GENERIC_WRITE, 0, 0, 0, OPEN_EXISTING, ERROR_SUCCESS,
                  payload},
        ShareCase{"CreateNewMeetsTheNameFirst", GENERIC_WRITE, 0, GENERIC_WRITE, 0, CREATE_NEW, ERROR_FILE_EXISTS,
                  payload}),
    [](const testing::TestParamInfo<ShareCase> &info) { return std::string(info.param.label); });

// While the holder is open, this same exclusive create is refused, as the row
// "ReadSharingWriterRefusesExclusiveCreate" shows. Here the close must lift that at once, with no
// wait or retry.
TEST(Files, ExclusiveCreateSucceedsOnceTheHolderClosed)
{
    TempDir dir;
    const std::string path = dir.File("released.wav");
    CFileHandle holder(Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder.Reset());
    CFileHandle exclusive(Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
    EXPECT_TRUE(exclusive) << GetLastError();
}

// Four threads each try 200 times to open one name for writing without sharing writing, so at most
// one handle may be open at any moment. A refused open is expected here and just moves on to the
// next round.
TEST(Files, ExclusiveOpensExcludeEachOtherAcrossThreads)
{
    TempDir dir;
    const std::string path = dir.File("contended.wav");
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> opens{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                CFileHandle file(Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
                if (!file)
                    continue;
                ++opens;
                // The counter goes up only while this thread holds an open handle, so a value
                // above 1 means that two writers were let in together.
                if (++holders > 1)
                    ++overlaps;
                // Must come before the handle closes at the end of the round. Lowered after the
                // close, the count could still include this thread when another has rightly opened
                // the file, and a false overlap would be recorded.
                --holders;
            }
        });
    }
    // The threads use the counters and the path by reference, so they must end before the totals
    // are read and before those locals go.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Without this the test would pass even if every open had failed, since no overlap could then
    // occur.
    EXPECT_GT(opens.load(), 0);
}

// ---- Error numbers ----------------------------------------------------------------------------

enum class Call { Create, Delete };

struct ErrorCase {
    const char *label;
    Call call;
    // A function and not a string, because the temporary folder exists only once the test runs,
    // long after the rows are built.
    std::string (*name)(const TempDir &dir); // the name the call is given, in a folder with "file.bin"
    // Used by the Create rows only; the Delete rows give 0 for both.
    DWORD access, disposition;
    DWORD expectedError;
};

class ErrorNumbers : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorNumbers, FailureSetsThePlatformsError)
{
    const ErrorCase &row = GetParam();
    TempDir dir;
    WriteFileBytes(dir.File("file.bin"), payload);
    const std::string name = row.name(dir);

    SetLastError(untouched);
    if (row.call == Call::Create) {
        CFileHandle file(Open(name, row.access, FILE_SHARE_READ, row.disposition));
        EXPECT_FALSE(file);
    } else {
        EXPECT_FALSE(DeleteFileA(name.c_str()));
    }
    EXPECT_EQ(GetLastError(), row.expectedError);
    // Checked for every row, also where the call named something else: a failed call must not
    // touch the file beside it or, as with CreateNewOverExisting, the one it named.
    EXPECT_EQ(ReadFileBytes(dir.File("file.bin")), payload);
}

std::string InMissingFolder(const TempDir &dir) { return (dir.Path() / "missing" / "out.wav").string(); }
std::string MissingFile(const TempDir &dir) { return dir.File("missing.wav"); }
std::string ExistingFile(const TempDir &dir) { return dir.File("file.bin"); }
// Uses the file as if it were a folder. The expected error is the one for a missing folder, not
// the one for a missing file.
std::string UnderAFile(const TempDir &dir) { return (dir.Path() / "file.bin" / "out.wav").string(); }
std::string TheFolder(const TempDir &dir) { return dir.Path().string(); }
std::string Empty(const TempDir &) { return ""; }
// The last part alone has MAX_PATH characters, so the whole path is over the limit however short
// the temporary folder's own path is.
std::string LongerThanMaxPath(const TempDir &dir) { return dir.File(std::string(MAX_PATH, 'n')); }

// The same name can fail differently by disposition: a folder gives ERROR_FILE_EXISTS for
// CREATE_NEW, which stops at the taken name, but ERROR_ACCESS_DENIED for CREATE_ALWAYS and
// OPEN_EXISTING.
INSTANTIATE_TEST_SUITE_P(
    Platform, ErrorNumbers,
    testing::Values(
        ErrorCase{"CreateInMissingFolder", Call::Create, InMissingFolder, GENERIC_WRITE, CREATE_ALWAYS,
                  ERROR_PATH_NOT_FOUND},
        ErrorCase{"CreateUnderAFile", Call::Create, UnderAFile, GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        ErrorCase{"OpenMissingFile", Call::Create, MissingFile, GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        ErrorCase{"TruncateMissingFile", Call::Create, MissingFile, GENERIC_WRITE, TRUNCATE_EXISTING,
                  ERROR_FILE_NOT_FOUND},
        ErrorCase{"CreateNewOverExisting", Call::Create, ExistingFile, GENERIC_WRITE, CREATE_NEW,
                  ERROR_FILE_EXISTS},
        ErrorCase{"CreateNewOverFolder", Call::Create, TheFolder, GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
        ErrorCase{"CreateEmptyName", Call::Create, Empty, GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        ErrorCase{"CreateOverFolder", Call::Create, TheFolder, GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        ErrorCase{"OpenFolder", Call::Create, TheFolder, GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        ErrorCase{"CreateLongerThanMaxPath", Call::Create, LongerThanMaxPath, GENERIC_WRITE, CREATE_ALWAYS,
                  ERROR_FILENAME_EXCED_RANGE},
        ErrorCase{"DeleteMissingFile", Call::Delete, MissingFile, 0, 0, ERROR_FILE_NOT_FOUND},
        ErrorCase{"DeleteInMissingFolder", Call::Delete, InMissingFolder, 0, 0, ERROR_PATH_NOT_FOUND},
        ErrorCase{"DeleteFolder", Call::Delete, TheFolder, 0, 0, ERROR_ACCESS_DENIED}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.label); });

TEST(Files, WritingAReadOnlyFileIsDenied)
{
    TempDir dir;
    const std::string path = dir.File("readonly.wav");
    WriteFileBytes(path, payload);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // Tries the permission itself instead of asking who the user is. Append mode matters: where
    // the open does succeed, it does not truncate the file. The stream is a temporary, closed
    // again before the test goes on.
    if (std::ofstream(path, std::ios::app))
        GTEST_SKIP() << "this user may write read-only files (root, also under Wine)";
    CFileHandle file(Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
    const DWORD error = GetLastError();
    EXPECT_FALSE(file);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Windows does not delete a read-only file, so write permission is given back before the
    // temporary folder goes.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(ReadFileBytes(path), payload);
}

// Both rounds succeed; only the last error tells them apart. The first must replace the marker
// with ERROR_SUCCESS, so a create that leaves the last error alone fails the test.
TEST(Files, CreateAlwaysReportsWhetherTheFileExisted)
{
    TempDir dir;
    const std::string path = dir.File("twice.wav");
    for (const DWORD expected : {ERROR_SUCCESS, ERROR_ALREADY_EXISTS}) {
        SetLastError(untouched);
        // Closed at the end of each round. It shares nothing, so a handle still open from the
        // first round would make the second fail with a sharing violation.
        CFileHandle file(Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
        EXPECT_TRUE(file);
        EXPECT_EQ(GetLastError(), expected);
    }
}

TEST(Files, ClosingAClosedHandleFails)
{
    TempDir dir;
    // Kept raw, without a CFileHandle, because the test closes it by hand and an owner would close
    // it once more.
    const HANDLE file = Open(dir.File("closed.wav"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(file));
    SetLastError(untouched);
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A flush writes through what a handle open for writing has written; a handle without write
// access or one that is closed cannot flush.
TEST(Files, FlushFileBuffersNeedsAnOpenWritingHandle)
{
    TempDir dir;
    const std::string path = dir.File("flushed.wav");
    CFileHandle writer(Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
    ASSERT_TRUE(writer);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writer.Get(), payload.data(), static_cast<DWORD>(payload.size()), &written, nullptr));
    EXPECT_TRUE(FlushFileBuffers(writer.Get())) << GetLastError();
    // Read while the writer is still open, which its FILE_SHARE_READ permits, so the bytes are
    // seen without the help of a close.
    EXPECT_EQ(ReadFileBytes(path), payload);

    // Has to share writing, since the writer is still open; with FILE_SHARE_READ alone this open
    // would be refused.
    CFileHandle reader(Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    ASSERT_TRUE(reader);
    SetLastError(untouched);
    EXPECT_FALSE(FlushFileBuffers(reader.Get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // The value is copied first so that it can still be passed on after the close. Nothing is
    // opened in between, so the number cannot have been given to a new handle.
    const HANDLE closed = writer.Get();
    ASSERT_TRUE(writer.Reset());
    SetLastError(untouched);
    EXPECT_FALSE(FlushFileBuffers(closed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// ---- Writing, the file pointer and the end of file --------------------------------------------

class WholeWrites : public testing::TestWithParam<DWORD> {};

// One call must write everything: the count reported, the file pointer and the content read back
// all have to agree with the count asked for.
TEST_P(WholeWrites, WriteFileWritesTheWholeCount)
{
    const DWORD count = GetParam();
    std::vector<BYTE> data(count);
    // i * 7 alone repeats every 256 bytes, so i / 251 is added to make the blocks differ: byte 0
    // is 0, while byte 256 is 1792 + 1, which is 1 after the cast. A block written twice or in the
    // wrong place therefore shows.
    for (DWORD i = 0; i < count; ++i)
        data[i] = static_cast<BYTE>(i * 7 + i / 251);
    TempDir dir;
    const std::string path = dir.File("whole.wav");
    CFileHandle file(Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
    ASSERT_TRUE(file);
    // Starts as the marker so that the row with count 0 proves the call stores a 0 and does not
    // merely leave one there.
    DWORD written = untouched;
    ASSERT_TRUE(WriteFile(file.Get(), data.data(), count, &written, nullptr));
    EXPECT_EQ(written, count);
    EXPECT_EQ(SetFilePointer(file.Get(), 0, nullptr, FILE_CURRENT), count);
    file.Reset();
    EXPECT_EQ(ReadFileBytes(path), data);
}

// From an empty write, where the vector's data pointer may be null, up to 4194307 bytes, a large
// count that is no round block size.
INSTANTIATE_TEST_SUITE_P(Platform, WholeWrites, testing::Values(0u, 1u, 44u, 65536u, (1u << 22) + 3));

// A file of 100 bytes, open for writing.
class FilePointer : public testing::Test {
protected:
    void SetUp() override
    {
        file = std::make_unique<CFileHandle>(Open(path, GENERIC_WRITE | GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS));
        ASSERT_TRUE(*file);
        // Writing these bytes leaves the file pointer at 100, the start that the FILE_CURRENT rows
        // and the check after a failed seek count on.
        std::vector<BYTE> data(100, 0xAB);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file->Get(), data.data(), 100, &written, nullptr));
    }

    // A move of 0 from the current place returns the pointer without changing it. Only the low 32
    // bits come back, which is enough for the small files here.
    DWORD Position() { return SetFilePointer(file->Get(), 0, nullptr, FILE_CURRENT); }

    // The order of these three members matters. The path is built from dir, so dir comes first;
    // members are destroyed in reverse, so the handle is closed before the folder goes.
    TempDir dir;
    const std::string path = dir.File("pointer.wav");
    std::unique_ptr<CFileHandle> file;
};

struct SeekCase {
    const char *label;
    LONG low;
    // Without a high part, low is a signed 32-bit distance. With one, the two form a signed 64-bit
    // distance and low supplies just its lower bits.
    bool withHigh;
    LONG high;
    DWORD method;
    DWORD expectedLow;  // INVALID_SET_FILE_POINTER for a failure
    LONG expectedHigh;  // the high part afterwards
    DWORD expectedError; // GetLastError afterwards (untouched when the call sets none)
};

// Adds the parameter through WithParamInterface, because TestWithParam would bring in
// testing::Test a second time beside the one from FilePointer.
class Seeks : public FilePointer, public testing::WithParamInterface<SeekCase> {};

TEST_P(Seeks, SetFilePointerFollowsThePlatformsRules)
{
    const SeekCase &row = GetParam();
    SetLastError(untouched);
    // A copy, since the call writes the new high part through the pointer and the row is const.
    // When no pointer is passed it keeps the row's value, which is then also the expected one.
    LONG high = row.high;
    const DWORD low = SetFilePointer(file->Get(), row.low, row.withHigh ? &high : nullptr, row.method);
    EXPECT_EQ(low, row.expectedLow);
    EXPECT_EQ(high, row.expectedHigh);
    EXPECT_EQ(GetLastError(), row.expectedError);
    // INVALID_SET_FILE_POINTER is also a valid low part, so the error has to be looked at too:
    // with ERROR_SUCCESS the seek worked and the pointer has moved away from 100.
    if (row.expectedLow == INVALID_SET_FILE_POINTER && row.expectedError != ERROR_SUCCESS) {
        EXPECT_EQ(Position(), 100u) << "a failed seek leaves the pointer";
    }
}

// The file has 100 bytes, so -10 from the end gives 90. With a high part of 0, a low of -2 is no
// step back but position 4294967294, and -1 is position 4294967295, whose low part equals the
// failure value; the call then sets ERROR_SUCCESS to tell them apart. Low -200 with high -1 is the
// distance -200, which from the end would reach -100 and fails.
INSTANTIATE_TEST_SUITE_P(
    Platform, Seeks,
    testing::Values(
        SeekCase{"FromBegin", 44, false, 0, FILE_BEGIN, 44, 0, untouched},
        SeekCase{"BackFromEnd", -10, false, 0, FILE_END, 90, 0, untouched},
        SeekCase{"BackFromCurrent", -100, false, 0, FILE_CURRENT, 0, 0, untouched},
        SeekCase{"PastTheEnd", 1000, false, 0, FILE_BEGIN, 1000, 0, untouched},
        SeekCase{"HighPartGiven", 10, true, 1, FILE_BEGIN, 10, 1, untouched},
        SeekCase{"NegativeLowWithZeroHighIsLarge", -2, true, 0, FILE_BEGIN, 0xFFFFFFFE, 0, untouched},
        SeekCase{"LowPartLooksLikeFailure", -1, true, 0, FILE_BEGIN, INVALID_SET_FILE_POINTER, 0, ERROR_SUCCESS},
        SeekCase{"BeforeTheStart", -1, false, 0, FILE_BEGIN, INVALID_SET_FILE_POINTER, 0, ERROR_NEGATIVE_SEEK},
        SeekCase{"BeforeTheStartWithHighPart", -200, true, -1, FILE_END, INVALID_SET_FILE_POINTER, -1,
                 ERROR_NEGATIVE_SEEK}),
    [](const testing::TestParamInfo<SeekCase> &info) { return std::string(info.param.label); });

TEST_F(FilePointer, SetEndOfFileCutsAndExtendsAtThePointer)
{
    ASSERT_EQ(SetFilePointer(file->Get(), 44, nullptr, FILE_BEGIN), 44u);
    ASSERT_TRUE(SetEndOfFile(file->Get()));
    // Starts as the marker, so the 0 expected below must come from the call.
    DWORD high = untouched;
    EXPECT_EQ(GetFileSize(file->Get(), &high), 44u);
    EXPECT_EQ(high, 0u);
    const BYTE tail[] = {1, 2, 3};
    DWORD written = 0;
    // Setting the end of file leaves the pointer at 44, so these bytes follow the cut directly and
    // the file grows to 47.
    ASSERT_TRUE(WriteFile(file->Get(), tail, 3, &written, nullptr));

    // The pointer may go past the end without changing the size; SetEndOfFile then extends the
    // file from 47 to 60 bytes.
    ASSERT_EQ(SetFilePointer(file->Get(), 60, nullptr, FILE_BEGIN), 60u);
    ASSERT_TRUE(SetEndOfFile(file->Get()));
    file->Reset();

    // 44 bytes of the old content, the 3 written after the cut, and 13 zeros where the file was
    // extended.
    std::vector<BYTE> expected(60, 0);
    std::fill(expected.begin(), expected.begin() + 44, BYTE{0xAB});
    std::copy(std::begin(tail), std::end(tail), expected.begin() + 44);
    EXPECT_EQ(ReadFileBytes(path), expected);
}

// A write at an OVERLAPPED offset on the synchronous handle lands at that offset, over the file's
// bytes or past its end (the gap zeros), whatever the file pointer; a write at the pointer after
// a seek lands where the seek put it. (Where the pointer stands after a positional write is not
// checked: the platform moves it behind the bytes written, the stand-in leaves it.)
TEST_F(FilePointer, APositionalWriteLandsAtItsOffset)
{
    // Splits the 64-bit offset into the two halves OVERLAPPED takes and checks that a failed write
    // reports 0 bytes. The handle was opened without FILE_FLAG_OVERLAPPED, so the call returns
    // when the write is done and the local structure may go.
    const auto writeAt = [&](const BYTE *bytes, DWORD count, ULONGLONG offset) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        const BOOL wrote = WriteFile(file->Get(), bytes, count, &written, &at);
        EXPECT_EQ(written, wrote ? count : 0u);
        return wrote;
    };
    const BYTE inside[] = {1, 2, 3};
    const BYTE beyond[] = {4, 5};
    const BYTE appended[] = {6};
    // Puts the pointer away from both offsets, so a write that ignored its offset would land at 7
    // and spoil the expected content.
    ASSERT_EQ(SetFilePointer(file->Get(), 7, nullptr, FILE_BEGIN), 7u);
    ASSERT_TRUE(writeAt(inside, 3, 40));
    ASSERT_TRUE(writeAt(beyond, 2, 110));
    // The second write ended at 110 + 2, so the end is at 112. Seeking from the end also makes the
    // next write independent of where the positional writes left the pointer.
    ASSERT_EQ(SetFilePointer(file->Get(), 0, nullptr, FILE_END), 112u);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file->Get(), appended, 1, &written, nullptr));
    file->Reset();

    // 113 bytes: the first 100 as set up apart from the three at 40, ten zeros in the gap from 100
    // to 109, two bytes at 110 and the last at 112.
    std::vector<BYTE> expected(113, 0);
    std::fill(expected.begin(), expected.begin() + 100, BYTE{0xAB});
    std::copy(std::begin(inside), std::end(inside), expected.begin() + 40);
    std::copy(std::begin(beyond), std::end(beyond), expected.begin() + 110);
    expected[112] = appended[0];
    EXPECT_EQ(ReadFileBytes(path), expected);
}

// ---- Deleting an open file --------------------------------------------------------------------

struct DeleteCase {
    const char *label;
    // The share mode of the handle that is open while the file is deleted.
    DWORD share;
    bool deletedWhileOpen;
};

class DeleteOpenFile : public testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteOpenFile, DeletionNeedsDeleteSharing)
{
    const DeleteCase &row = GetParam();
    TempDir dir;
    const std::string path = dir.File("open.wav");
    CFileHandle file(Open(path, GENERIC_WRITE, row.share, CREATE_ALWAYS));
    ASSERT_TRUE(file);
    SetLastError(untouched);
    EXPECT_EQ(DeleteFileA(path.c_str()), row.deletedWhileOpen ? TRUE : FALSE);
    // Where the deletion is accepted, the name is not looked at yet: on Windows it may stay until
    // the last handle is closed. That case is checked after the Reset below.
    if (!row.deletedWhileOpen) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_TRUE(FileExists(path));
    }
    file.Reset();
    if (!row.deletedWhileOpen) {
        // The same call now succeeds, which shows that only the open handle stood in the way
        // before.
        EXPECT_TRUE(DeleteFileA(path.c_str())) << GetLastError();
    }
    EXPECT_FALSE(FileExists(path));
}

INSTANTIATE_TEST_SUITE_P(Platform, DeleteOpenFile,
                         testing::Values(DeleteCase{"NotShared", 0, false},
                                         DeleteCase{"SharedForReading", FILE_SHARE_READ, false},
                                         DeleteCase{"SharedForDeletion", FILE_SHARE_READ | FILE_SHARE_DELETE, true}),
                         [](const testing::TestParamInfo<DeleteCase> &info) { return std::string(info.param.label); });

} // namespace
