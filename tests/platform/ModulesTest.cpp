// Module handles and file names as registration derives the module's path: the module that
// holds an address, its full path, and a buffer too small for it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string FileNameOf(HMODULE module)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, MAX_PATH);
    return std::string(path, length);
}

HMODULE ThisProgram()
{
    static const char inside = 0;
    HMODULE module = nullptr;
    EXPECT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   &inside, &module));
    return module;
}

TEST(Modules, TheModuleOfAnAddressIsTheProgramThatHoldsIt)
{
    HMODULE program = ThisProgram();
    ASSERT_NE(program, nullptr);
    const std::string path = FileNameOf(program);
    EXPECT_EQ(path, FileNameOf(nullptr)) << "a null module is the program";
    EXPECT_NE(path.find("test_platform"), std::string::npos) << path;
}

TEST(Modules, AFileNameTooLongForTheBufferIsCut)
{
    const std::string path = FileNameOf(nullptr);
    ASSERT_GT(path.size(), 4u);
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Whether the cut path is terminated differs between the platform's versions.
    EXPECT_EQ(std::string(small, 4), path.substr(0, 4));
}

TEST(Modules, ALibraryThatIsNotThereDoesNotLoad)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibraryA("zelvo-no-such-library.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
