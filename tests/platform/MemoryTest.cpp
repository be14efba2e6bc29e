// BSTRs are length-prefixed as on the platform, and COM task memory keeps its content.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The 32-bit byte count in front of a BSTR's characters.
DWORD BytePrefix(BSTR text)
{
    DWORD prefix;
    std::memcpy(&prefix, reinterpret_cast<const BYTE *>(text) - sizeof(DWORD), sizeof prefix);
    return prefix;
}

struct BstrCase {
    const char *label;
    std::wstring text;
    UINT length; // characters taken by SysAllocStringLen
};

class Bstrs : public testing::TestWithParam<BstrCase> {};

TEST_P(Bstrs, CarryTheirLengthInFront)
{
    const BstrCase &row = GetParam();
    BSTR text = SysAllocStringLen(row.text.c_str(), row.length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), row.length);
    EXPECT_EQ(BytePrefix(text), row.length * sizeof(OLECHAR));
    EXPECT_EQ(std::wstring(text, row.length), row.text.substr(0, row.length));
    EXPECT_EQ(text[row.length], L'\0');
    SysFreeString(text);
}

INSTANTIATE_TEST_SUITE_P(Platform, Bstrs,
                         testing::Values(BstrCase{"Empty", L"", 0}, BstrCase{"Whole", L"out.wav", 7},
                                         BstrCase{"Prefix", L"out.wav", 3},
                                         BstrCase{"EmbeddedNull", std::wstring(L"a\0b", 3), 3}),
                         [](const testing::TestParamInfo<BstrCase> &info) { return std::string(info.param.label); });

TEST(Memory, SysAllocStringCountsUpToTheTerminator)
{
    BSTR text = SysAllocString(L"C:\\take.wav");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 11u);
    EXPECT_EQ(std::wstring(text), L"C:\\take.wav");
    SysFreeString(text);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Memory, TaskMemoryReallocationKeepsTheContent)
{
    auto *block = static_cast<char *>(CoTaskMemAlloc(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "wav", 4);
    block = static_cast<char *>(CoTaskMemRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "wav");
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
}

} // namespace
