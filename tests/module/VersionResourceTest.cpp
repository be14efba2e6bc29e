// The Windows module's version resource, read as the platform's file properties read it.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/module/ModuleTestSupport.h"

#include <string>
#include <vector>

namespace {

#ifdef _WIN32
// Looks up named strings in the module's version resource and compares each with its expected
// text. One parameterised test loads the whole resource into a buffer, takes the first language
// and code page pair from it, and builds the string's path from that pair. The pointers it reads
// through lead into that buffer, so the buffer has to stay alive until the last comparison.
struct VersionEntry {
    const char *name;
    const char *expected;
};

class VersionEntries : public ::testing::TestWithParam<VersionEntry> {};

TEST_P(VersionEntries, NameTheFilterAndTheFile)
{
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeA(ModuleFile(), &unused);
    ASSERT_GT(size, 0u) << "no version resource in " << ModuleFile();
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(ModuleFile(), 0, size, info.data()));

    struct Translation {
        WORD language;
        WORD codePage;
    } *translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation),
                               &length));
    // The length is in bytes and one pair takes 4, so this proves a first pair is there before it
    // is dereferenced.
    ASSERT_GE(length, sizeof *translation);
    char path[64];
    // The string table is named by the pair in eight hex digits: language 0x0409 with code page
    // 0x04b0 gives \StringFileInfo\040904b0\Comments.
    snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->language, translation->codePage,
             GetParam().name);
    char *value = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), path, reinterpret_cast<void **>(&value), &length)) << path;
    EXPECT_EQ(std::string(GetParam().expected), std::string(value));
}

INSTANTIATE_TEST_SUITE_P(Module, VersionEntries,
                         ::testing::Values(VersionEntry{"Comments", "WAV Writer Filter"},
                                           VersionEntry{"OriginalFilename", "ZelvoWavWriter.ax"}),
                         [](const ::testing::TestParamInfo<VersionEntry> &info) { return info.param.name; });
#endif

}  // namespace
