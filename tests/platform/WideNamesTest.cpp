// Wide file names: CreateFileW and DeleteFileW use a name exactly as given, whatever the ANSI
// code page holds, and never a look-alike. The same tests run against the stand-in natively and
// against Wine's kernel32 on the windows target.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace {

struct WideNameCase {
    const char *label;
    const wchar_t *name;
    const char *utf8;      // the same name as the file system lists it
    const char *lookAlike; // an ASCII name that a best-fit conversion would make of it
};

std::ostream &operator<<(std::ostream &out, const WideNameCase &row) { return out << row.label; }

class WideNames : public testing::TestWithParam<WideNameCase> {};

TEST_P(WideNames, CreateAndDeleteUseExactlyTheName)
{
    const WideNameCase &row = GetParam();
    TempDir dir;
    const std::vector<BYTE> kept = {'k', 'e', 'p', 't'};
    WriteFileBytes(dir.File(row.lookAlike), kept);

    CFileHandle file(CreateFileW(dir.WideFile(row.name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.Get(), "wide", 4, &written, nullptr));
    file.Reset();

    const std::vector<std::string> both = {row.lookAlike, row.utf8};
    EXPECT_EQ(dir.Names(), both);
    EXPECT_EQ(ReadFileBytes(dir.File(row.lookAlike)), kept);
    EXPECT_EQ(ReadPathBytes(dir.Path() / std::filesystem::u8path(row.utf8)), std::vector<BYTE>({'w', 'i', 'd', 'e'}));

    EXPECT_TRUE(DeleteFileW(dir.WideFile(row.name).c_str())) << GetLastError();
    EXPECT_EQ(dir.Names(), std::vector<std::string>{row.lookAlike});
}

INSTANTIATE_TEST_SUITE_P(
    Platform, WideNames,
    testing::Values(WideNameCase{"Macron", L"\u0101.wav", "\xC4\x81.wav", "a.wav"},
                    WideNameCase{"Omega", L"\u03A9mega.wav", "\xCE\xA9mega.wav", "Omega.wav"},
                    WideNameCase{"NoAnsiForm", L"\u65E5\u672C.wav", "\xE6\x97\xA5\xE6\x9C\xAC.wav", "_.wav"},
                    WideNameCase{"BeyondTheBasicPlane", L"\U0001F3B5.wav", "\xF0\x9F\x8E\xB5.wav", "__.wav"}),
    testing::PrintToStringParamName());

#ifndef _WIN32
// A wide character that is no Unicode scalar value has no UTF-8 form: the stand-in's file
// names are UTF-8, so the name is refused rather than replaced by '?' or U+FFFD.
TEST(WideNames, ANameWithoutAnExactUtf8FormIsInvalid)
{
    TempDir dir;
    for (const wchar_t *name : {L"\xD800.wav", L"a\xDFFF.wav", L"\xDC00\xD800.wav"}) {
        SetLastError(0);
        CFileHandle file(CreateFileW(dir.WideFile(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        EXPECT_FALSE(file);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
        SetLastError(0);
        EXPECT_FALSE(DeleteFileW(dir.WideFile(name).c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    }
    EXPECT_TRUE(dir.Names().empty());
}
#endif

} // namespace
