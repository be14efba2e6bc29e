// The output file is created, written and deleted by exactly the name the host gave: never a
// look-alike of it (a best-fit ANSI form would turn "ā.wav" into an existing "a.wav"), on both
// targets. And the writer deletes only a disk file it created or truncated itself: a device
// named as the output survives a failed placeholder header and an empty finish.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/CoreFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace {

struct NameCase {
    const char *label;
    const wchar_t *name;
    const char *utf8;      // the same name as the file system lists it
    const char *lookAlike; // an existing file a best-fit conversion of the name would hit
};

std::ostream &operator<<(std::ostream &out, const NameCase &row) { return out << row.label; }

const std::vector<BYTE> kOtherFile = {'o', 't', 'h', 'e', 'r'};

class ExactName : public testing::TestWithParam<NameCase>, public CoreFixture {
protected:
    ExactName() { WriteFileBytes(dir.File(GetParam().lookAlike), kOtherFile); }

    HRESULT Connect() { return CoreFixture::Connect(dir.WideFile(GetParam().name).c_str()); }

    std::vector<std::string> BothNames() const { return {GetParam().lookAlike, GetParam().utf8}; }
};

TEST_P(ExactName, TheFileWrittenHasExactlyTheName)
{
    ASSERT_EQ(core.SetFileName(dir.WideFile(GetParam().name).c_str()), S_OK);
    EXPECT_EQ(ReadFileBytes(dir.File(GetParam().lookAlike)), kOtherFile) << "the creation test hit another file";
    EXPECT_EQ(dir.Names(), BothNames());
    ASSERT_EQ(core.ComputeRange(), S_OK);
    ASSERT_EQ(core.OpenOutput(), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, 4000);
    ASSERT_EQ(core.Write(data.data(), 4000), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);

    EXPECT_EQ(dir.Names(), BothNames());
    EXPECT_EQ(ReadFileBytes(dir.File(GetParam().lookAlike)), kOtherFile);
    const TestWav wav = TestWav::Parse(ReadPathBytes(dir.Path() / std::filesystem::u8path(GetParam().utf8)));
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, data);
    EXPECT_EQ(std::wstring(core.FileName()), dir.WideFile(GetParam().name));
}

TEST_P(ExactName, AnEmptyOutputDeletesExactlyTheName)
{
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{GetParam().lookAlike});
    EXPECT_EQ(ReadFileBytes(dir.File(GetParam().lookAlike)), kOtherFile);
}

INSTANTIATE_TEST_SUITE_P(
    Core, ExactName,
    testing::Values(NameCase{"Macron", L"\u0101.wav", "\xC4\x81.wav", "a.wav"},
                    NameCase{"Omega", L"\u03A9mega.wav", "\xCE\xA9mega.wav", "Omega.wav"},
                    NameCase{"NoAnsiForm", L"\u65E5\u672C.wav", "\xE6\x97\xA5\xE6\x9C\xAC.wav", "_.wav"}),
    testing::PrintToStringParamName());

// ---- Device nodes named as the output, on both targets -----------------------------------------
// ZELVO_DEVICE_DIR names the folder where tests/core/device_nodes.sh made the nodes (ctest's
// core.device-nodes): full.wav writes fail as on a full disk, null.wav takes every byte.

// What a name is, opened: FILE_TYPE_CHAR for a device; FILE_TYPE_UNKNOWN when it cannot be opened.
DWORD TypeOfName(const std::wstring &name)
{
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FILE_TYPE_UNKNOWN;
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type;
}

TEST(DeviceNodes, SurviveAFailedPlaceholderAndAnEmptyFinish)
{
    const char *folder = std::getenv("ZELVO_DEVICE_DIR");
    if (!folder)
        GTEST_SKIP() << "ZELVO_DEVICE_DIR names the folder of the device nodes (ctest runs this as core.device-nodes)";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no device nodes in " << folder << ": mknod needs root";
    const std::wstring full = Widen(folder) + L"/full.wav";
    const std::wstring null = Widen(folder) + L"/null.wav";
    ASSERT_EQ(TypeOfName(full), static_cast<DWORD>(FILE_TYPE_CHAR));
    ASSERT_EQ(TypeOfName(null), static_cast<DWORD>(FILE_TYPE_CHAR));
    {
        CWavWriterCore core;
        EXPECT_EQ(core.SetFileName(full.c_str()), S_OK);
        ASSERT_EQ(core.ComputeRange(), S_OK);
        EXPECT_EQ(core.OpenOutput(), E_FAIL); // the placeholder header does not fit
    }
    {
        CWavWriterCore core;
        EXPECT_EQ(core.SetFileName(null.c_str()), S_OK);
        ASSERT_EQ(core.ComputeRange(), S_OK);
        ASSERT_EQ(core.OpenOutput(), S_OK);
        EXPECT_EQ(core.Finish(), S_OK); // no data: an empty output
    }
    {
        // A device takes a buffer at once, even one that a disk file would gather.
        CWavWriterCore core;
        EXPECT_EQ(core.SetFileName(null.c_str()), S_OK);
        ASSERT_EQ(core.ComputeRange(), S_OK);
        ASSERT_EQ(core.OpenOutput(), S_OK);
        const BYTE bytes[1000] = {};
        ASSERT_EQ(core.Write(bytes, sizeof bytes, CWavWriterCore::Delivery::MayGather), S_OK);
        EXPECT_EQ(core.BytesWritten(), 1000);
        EXPECT_EQ(core.Finish(), S_OK);
    }
    EXPECT_EQ(TypeOfName(full), static_cast<DWORD>(FILE_TYPE_CHAR)) << "the full device was deleted";
    EXPECT_EQ(TypeOfName(null), static_cast<DWORD>(FILE_TYPE_CHAR)) << "the null device was deleted";
}

#ifndef _WIN32
// Natively names are UTF-8: a name with a lone surrogate has no exact form, and nothing is
// created under a replacement such as "?.wav".
TEST(OutputName, ANameWithoutAnExactFormIsRefusedAndCreatesNothing)
{
    TempDir dir;
    CWavWriterCore core;
    const std::wstring name = dir.WideFile(L"\xD800.wav");
    EXPECT_EQ(core.SetFileName(name.c_str()), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    EXPECT_EQ(std::wstring(core.FileName()), name);
    ASSERT_EQ(core.ComputeRange(), S_OK);
    EXPECT_EQ(core.OpenOutput(), E_FAIL);
    EXPECT_TRUE(dir.Names().empty());
}

// ---- Devices named as the output (native, as root) -------------------------------------------

enum class Ending { FailedPlaceholder, EmptyFinish };

struct DeviceCase {
    const char *label;
    dev_t device;     // a node of this device is made in a temporary folder (never the system's own)
    const char *name; // the node's name there
    Ending ending;
};

std::ostream &operator<<(std::ostream &out, const DeviceCase &row) { return out << row.label; }

class DeviceOutput : public testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceOutput, TheDeviceSurvives)
{
    const DeviceCase &row = GetParam();
    TempDir dir;
    const std::string path = dir.File(row.name);
    if (mknod(path.c_str(), S_IFCHR | 0666, row.device) != 0) {
        if (errno == EPERM)
            GTEST_SKIP() << "mknod needs root (CAP_MKNOD), which this run does not have";
        FAIL() << "mknod: " << std::strerror(errno);
    }
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(S_ISCHR(before.st_mode));

    CWavWriterCore core;
    EXPECT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
    ASSERT_EQ(core.ComputeRange(), S_OK);
    if (row.ending == Ending::FailedPlaceholder) {
        EXPECT_EQ(core.OpenOutput(), E_FAIL);
    } else {
        ASSERT_EQ(core.OpenOutput(), S_OK);
        EXPECT_EQ(core.Finish(), S_OK);
    }

    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0) << path << " was deleted";
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

INSTANTIATE_TEST_SUITE_P(
    Core, DeviceOutput,
    testing::Values(DeviceCase{"FullNodeWithoutExtensionFailedPlaceholder", makedev(1, 7), "full",
                               Ending::FailedPlaceholder},
                    DeviceCase{"FullNodeFailedPlaceholder", makedev(1, 7), "node.wav", Ending::FailedPlaceholder},
                    DeviceCase{"NullNodeEmptyFinish", makedev(1, 3), "node.wav", Ending::EmptyFinish}),
    testing::PrintToStringParamName());
#endif

} // namespace
