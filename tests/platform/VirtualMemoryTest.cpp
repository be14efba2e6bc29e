// Blocks from VirtualAlloc start on a page, hold their whole size zero-filled and go back
// whole with VirtualFree; the calls the platform refuses are refused alike. Run under Wine as
// well, where the system's calls must agree.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uintptr_t kPage = 4096; // the page of every machine both targets run on

class VirtualBlocks : public testing::TestWithParam<SIZE_T> {};

TEST_P(VirtualBlocks, StartOnAPageZeroFilledAndWritable)
{
    const SIZE_T size = GetParam();
    auto *block = static_cast<BYTE *>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(block) % kPage);
    SIZE_T nonZero = 0;
    for (SIZE_T i = 0; i < size; ++i)
        nonZero += block[i] != 0;
    EXPECT_EQ(0u, nonZero);
    std::memset(block, 0xC3, size);
    EXPECT_EQ(0xC3, block[size - 1]);
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
}

INSTANTIATE_TEST_SUITE_P(Platform, VirtualBlocks,
                         testing::Values(SIZE_T{1}, SIZE_T{4095}, SIZE_T{4096}, SIZE_T{4097},
                                         SIZE_T{(1 << 20) + 16}));

TEST(VirtualMemory, RefusesAnEmptyBlockAndAPartialRelease)
{
    SetLastError(0);
    EXPECT_EQ(nullptr, VirtualAlloc(nullptr, 0, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

    void *block = VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(nullptr, block);
    SetLastError(0);
    EXPECT_FALSE(VirtualFree(block, kPage, MEM_RELEASE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
}

} // namespace
