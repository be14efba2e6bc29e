// Wide to multibyte conversions and back, as the system converts file names: exact sizes,
// buffers one too small, and what becomes of characters without a form.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct NarrowCase {
    const char *label;
    UINT codePage;
    std::wstring wide; // converted with its terminator (length -1)
    std::string expected; // without the terminator
    // Differs from `wide` where narrowing lost something: a lone surrogate comes back as U+FFFD.
    std::wstring widened; // what `expected` converts back to
};

class Narrowing : public testing::TestWithParam<NarrowCase> {};

// Converts each row three times: to ask for the size, into a buffer of exactly that size, and into
// one a single byte short.
TEST_P(Narrowing, NeedsExactlyTheResultAndItsTerminator)
{
    const NarrowCase &row = GetParam();
    // A source length of -1 makes the terminator part of the conversion and of the count:
    // "C:\out\take 1.wav" has 17 characters, so 18 bytes are needed.
    const int needed = static_cast<int>(row.expected.size()) + 1;
    EXPECT_EQ(WideCharToMultiByte(row.codePage, 0, row.wide.c_str(), -1, nullptr, 0, nullptr, nullptr), needed);

    // Filled with 'x' so that a terminator found later must have been written by the call.
    std::vector<char> exact(needed, 'x');
    ASSERT_EQ(WideCharToMultiByte(row.codePage, 0, row.wide.c_str(), -1, exact.data(), needed, nullptr, nullptr),
              needed);
    EXPECT_EQ(std::string(exact.data()), row.expected);

    // One byte less leaves room for every character but not for the terminator, so the call fails
    // and yet has written the whole text.
    std::vector<char> small(needed - 1, 'x');
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WideCharToMultiByte(row.codePage, 0, row.wide.c_str(), -1, small.data(), needed - 1, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Built from the buffer's bounds, because there is no terminator to stop at.
    EXPECT_EQ(std::string(small.begin(), small.end()), row.expected) << "filled up, without a terminator";
}

// Starts from `expected`, not from the result of a narrowing call, so a fault in one direction
// cannot hide a fault in the other.
TEST_P(Narrowing, WidensBackToTheSameCharacters)
{
    const NarrowCase &row = GetParam();
    // The count includes the terminator here too, which lets the result be read below as a
    // terminated string.
    const int needed = MultiByteToWideChar(row.codePage, 0, row.expected.c_str(), -1, nullptr, 0);
    ASSERT_GT(needed, 0);
    std::vector<WCHAR> wide(needed);
    ASSERT_EQ(MultiByteToWideChar(row.codePage, 0, row.expected.c_str(), -1, wide.data(), needed), needed);
    EXPECT_EQ(std::wstring(wide.data()), row.widened);
}

const std::wstring loneSurrogate = {L'a', static_cast<WCHAR>(0xD800), L'b'};

// The MAX_PATH - 1 name is the longest that fits MAX_PATH bytes with its terminator. U+1F600 is a
// surrogate pair in UTF-16 and must become one four-byte sequence, not two of three bytes. The
// lone surrogate becomes EF BF BD, which is U+FFFD; its literal is split so that 'b' is not read
// as part of the \x escape. Labels become test names, so they hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Platform, Narrowing,
    testing::Values(
        NarrowCase{"AnsiName", CP_ACP, L"C:\\out\\take 1.wav", "C:\\out\\take 1.wav", L"C:\\out\\take 1.wav"},
        NarrowCase{"AnsiMaxPathName", CP_ACP, std::wstring(MAX_PATH - 1, L'n'), std::string(MAX_PATH - 1, 'n'),
                   std::wstring(MAX_PATH - 1, L'n')},
        NarrowCase{"Utf8TwoByteCharacters", CP_UTF8, L"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9", L"\u00e9t\u00e9"},
        NarrowCase{"Utf8BeyondTheBasicPlane", CP_UTF8, L"\U0001F600.wav", "\xF0\x9F\x98\x80.wav", L"\U0001F600.wav"},
        NarrowCase{"Utf8LoneSurrogate", CP_UTF8, loneSurrogate, "a\xEF\xBF\xBD" "b", L"a\uFFFD" "b"}),
    [](const testing::TestParamInfo<NarrowCase> &info) { return std::string(info.param.label); });

TEST(Strings, NameOfMaxPathCharactersDoesNotFitMaxPathBytes)
{
    // One character more than the "AnsiMaxPathName" row: with the terminator it needs MAX_PATH + 1
    // bytes.
    const std::wstring name(MAX_PATH, L'n');
    char buffer[MAX_PATH] = {};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, buffer, MAX_PATH, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(buffer, MAX_PATH), std::string(MAX_PATH, 'n')) << "no room was left for a terminator";
}

// Uses the ANSI code page because the platform accepts a default character and a used flag only
// there, not for CP_UTF8, where both must be null.
TEST(Strings, AnsiTakesTheDefaultCharacterForALoneSurrogate)
{
    struct {
        LPCSTR defaultChar;
        const char *expected;
    } const rows[] = {{nullptr, "a?b"}, {"#", "a#b"}};
    for (const auto &row : rows) {
        char buffer[8] = {};
        BOOL used = FALSE;
        // A null default character selects the system's own, '?'. The result of 4 is three
        // characters and the terminator.
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, loneSurrogate.c_str(), -1, buffer, sizeof buffer, row.defaultChar, &used),
                  4);
        EXPECT_STREQ(buffer, row.expected);
        EXPECT_TRUE(used);
    }
}

TEST(Strings, ExplicitLengthConvertsNoTerminator)
{
    // The fill shows where writing stopped: with a length of 3 the fourth byte must still be 'x'.
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"abc", 3, buffer, sizeof buffer, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(buffer, 4), "abcx");
}

struct MalformedCase {
    const char *label;
    std::string bytes;
    std::wstring replaced;
};

class MalformedUtf8 : public testing::TestWithParam<MalformedCase> {};

// Each row is converted twice: without flags bad bytes turn into U+FFFD, while with
// MB_ERR_INVALID_CHARS the same bytes make the whole call fail.
TEST_P(MalformedUtf8, BecomesReplacementCharactersOrFailsOnRequest)
{
    const MalformedCase &row = GetParam();
    const int length = static_cast<int>(row.bytes.size());
    std::vector<WCHAR> wide(16, L'x');
    const int done = MultiByteToWideChar(CP_UTF8, 0, row.bytes.data(), length, wide.data(), 16);
    // No terminator is converted, so the count marks the end of the text. A failed call yields an
    // empty string, which matches no row.
    EXPECT_EQ(std::wstring(wide.data(), done > 0 ? done : 0), row.replaced);

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, row.bytes.data(), length, wide.data(), 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

// The number of replacements is part of the check: E2 82 is the start of one three-byte sequence
// and gives a single U+FFFD, while C0 can never begin a sequence, so C0 and AF are replaced
// separately.
INSTANTIATE_TEST_SUITE_P(
    Platform, MalformedUtf8,
    testing::Values(MalformedCase{"StrayContinuation", "a\x80" "b", L"a\uFFFD" "b"},
                    MalformedCase{"InvalidLead", "\xFF", L"\uFFFD"},
                    MalformedCase{"TruncatedSequence", "\xE2\x82", L"\uFFFD"},
                    MalformedCase{"OverlongSlash", "\xC0\xAF", L"\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<MalformedCase> &info) { return std::string(info.param.label); });

TEST(Strings, WideStringHelpers)
{
    WCHAR buffer[8];
    EXPECT_EQ(lstrlenW(L"abc"), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_LT(lstrcmpW(L"abc", L"abd"), 0);
    EXPECT_EQ(lstrcmpW(L"abc", L"abc"), 0);
    EXPECT_EQ(std::wstring(lstrcpyW(buffer, L"take")), L"take");
    // The limit of 4 includes the terminator, so only three characters are copied.
    EXPECT_EQ(std::wstring(lstrcpynW(buffer, L"abcdef", 4)), L"abc");
}

} // namespace
