// BSTRs are length-prefixed as on the platform; null is no string and frees nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The 32-bit byte count in front of a BSTR's characters.
DWORD BytePrefix(BSTR text)
{
    DWORD prefix;
    // The count sits in the four bytes just before the first character, so the pointer steps back
    // as bytes, not as characters.
    std::memcpy(&prefix, reinterpret_cast<const BYTE *>(text) - sizeof(DWORD), sizeof prefix);
    return prefix;
}

struct BstrCase {
    const char *label;
    std::wstring text;
};

class Bstrs : public testing::TestWithParam<BstrCase> {};

TEST_P(Bstrs, CarryTheirLengthInFront)
{
    const std::wstring &expected = GetParam().text;
    // The call stops at the first null character, so a case's text must hold none for its size to
    // match.
    BSTR text = SysAllocString(expected.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), expected.size());
    // The prefix counts bytes and leaves out the terminator: "Path" has 11 characters, so with
    // two-byte characters it holds 22.
    EXPECT_EQ(BytePrefix(text), expected.size() * sizeof(OLECHAR));
    EXPECT_EQ(std::wstring(text, expected.size()), expected);
    EXPECT_EQ(text[expected.size()], L'\0');
    SysFreeString(text);
}

INSTANTIATE_TEST_SUITE_P(Platform, Bstrs,
                         testing::Values(BstrCase{"Empty", L""}, BstrCase{"Path", L"C:\\take.wav"},
                                         BstrCase{"Wide", L"\u65e5\u672c.wav"}),
                         [](const testing::TestParamInfo<BstrCase> &info) { return std::string(info.param.label); });

TEST(Memory, NullIsNoString)
{
    // Null in gives null out, unlike the "Empty" case above, which yields a real allocation of
    // length 0.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    CoTaskMemFree(nullptr);
}

} // namespace
