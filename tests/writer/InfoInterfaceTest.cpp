// What a host sees of IWavWriterInfo: the texts taken and refused at every limit, the texts
// read back, and the tags reaching the file of the next connection only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "owners/Bstr.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWav.h"
#include "tests/support/TestWriter.h"

namespace {

// A BSTR of the text; `nulAt` puts a NUL inside it (the BSTR keeps its length).
BSTR Text(const std::wstring &text, size_t nulAt = std::wstring::npos)
{
    // The length is fixed by this call and the NUL is written afterwards, so with nulAt 2 "abXcd"
    // becomes a, b, NUL, c, d while SysStringLen still gives 5. A NUL already in the wide string
    // would cut the copy short instead.
    BSTR made = SysAllocString(text.c_str());
    if (made && nulAt != std::wstring::npos)
        made[nulAt] = 0;
    return made;
}

// The UTF-8 form of wide text (natively a character beyond U+FFFF comes back as one unit, on
// Windows as a surrogate pair: the same text).
std::string Utf8(const WCHAR *text, size_t length)
{
    // Four bytes for each wide unit are enough whether wchar_t has 16 or 32 bits. A conversion
    // that returns 0 ends as an empty string.
    std::string out(length * 4, '\0');
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0],
                                          static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
    return out;
}

// The fill constructor of std::wstring repeats a single unit, and where wchar_t has 16 bits a
// surrogate pair is two of them. 1024 repeats of the pair give 4096 bytes of UTF-8.
std::wstring Repeat(const std::wstring &unit, size_t count)
{
    std::wstring out;
    for (size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

// The interface is queried from the writer while the members are initialised, so the writer has to
// be declared first.
class InfoInterfaceTest : public testing::Test {
protected:
    TestWriter writer;
    ComPtr<IWavWriterInfo> info = QueryAs<IWavWriterInfo>(writer.unknown.Get(), IID_IWavWriterInfo);
};

// The expected result is that of SetInfoText alone; the answer of GetInfoText follows from whether
// the id is valid.
struct TextRow {
    const char *name;
    std::wstring id;
    std::wstring text;
    size_t nulAt;
    HRESULT expected;
    // Kept apart from the result because a good id with a refused text can still be asked for: it
    // answers S_OK and has no text.
    bool idValid = true;
};

// The generated test names come from this output, so a row's name must be unique in its table and
// consist of letters, digits and underscores.
std::ostream &operator<<(std::ostream &out, const TextRow &row) { return out << row.name; }

const size_t kNone = std::wstring::npos;

// 4096 bytes of UTF-8 at most: 4096 ASCII characters, 2048 two-byte ones, 1024 four-byte ones
// (surrogate pairs); one byte more is refused.
const TextRow kTexts[] = {
    {"Title", L"INAM", L"A title", kNone, S_OK},
    {"AnyPrintableId", L"I~ !", L"x", kNone, S_OK},
    {"LongestAscii", L"ICMT", std::wstring(4096, L'a'), kNone, S_OK},
    {"AsciiOneByteTooLong", L"ICMT", std::wstring(4097, L'a'), kNone, E_INVALIDARG},
    {"LongestTwoByteCharacters", L"ICMT", std::wstring(2048, L'\u00E9'), kNone, S_OK},
    {"TwoByteCharactersOneByteTooLong", L"ICMT", std::wstring(2048, L'\u00E9') + L"a", kNone, E_INVALIDARG},
    {"LongestSurrogatePairs", L"ICMT", Repeat(L"\xD83D\xDE00", 1024), kNone, S_OK},
    {"SurrogatePairsOneByteTooLong", L"ICMT", Repeat(L"\xD83D\xDE00", 1024) + L"a", kNone, E_INVALIDARG},
    {"LoneSurrogate", L"INAM", L"a\xD800" L"b", kNone, E_INVALIDARG},
    {"NulInside", L"INAM", L"abXcd", 2, E_INVALIDARG},
    {"IdNotStartingWithI", L"NAMI", L"x", kNone, E_INVALIDARG, false},
    {"IdLowerCase", L"inam", L"x", kNone, E_INVALIDARG, false},
    {"IdOfThree", L"INA", L"x", kNone, E_INVALIDARG, false},
    {"IdOfFive", L"INAME", L"x", kNone, E_INVALIDARG, false},
    {"IdWithAControl", L"IN\tM", L"x", kNone, E_INVALIDARG, false},
    {"IdNotAscii", L"IN\u00C4M", L"x", kNone, E_INVALIDARG, false},
    {"NoId", L"", L"x", kNone, E_INVALIDARG, false},
};

class InfoTextTest : public InfoInterfaceTest, public testing::WithParamInterface<TextRow> {};

TEST_P(InfoTextTest, IsTakenOrRefusedAndReadBack)
{
    const TextRow &row = GetParam();
    ASSERT_TRUE(info);
    // An empty id is passed as a null BSTR, which makes the NoId row the test of a missing id.
    CBstr id(row.id.empty() ? nullptr : Text(row.id)), text(Text(row.text, row.nulAt));
    EXPECT_EQ(info->SetInfoText(id.Get(), text.Get()), row.expected);
    CBstr back;
    EXPECT_EQ(info->GetInfoText(id.Get(), back.Put()), row.idValid ? S_OK : E_INVALIDARG);
    if (SUCCEEDED(row.expected))
        EXPECT_EQ(Utf8(back.Get(), SysStringLen(back.Get())), Utf8(row.text.c_str(), row.text.size()));
    else
        EXPECT_EQ(back.Get(), nullptr) << "a refused text leaves nothing";
}

INSTANTIATE_TEST_SUITE_P(Texts, InfoTextTest, testing::ValuesIn(kTexts), testing::PrintToStringParamName());

// One writer goes through all the steps, and INAM has to be removed before the loop: the 64 new
// ids then fill the entries exactly, and INAM can serve as the 65th.
TEST_F(InfoInterfaceTest, AnEmptyTextRemovesAnEntryAndTheEntriesStopAtTheirLimit)
{
    ASSERT_TRUE(info);
    CBstr name(Text(L"INAM")), title(Text(L"T")), empty(Text(L"")), back;
    ASSERT_EQ(info->SetInfoText(name.Get(), title.Get()), S_OK);
    ASSERT_EQ(info->SetInfoText(name.Get(), empty.Get()), S_OK);
    ASSERT_EQ(info->GetInfoText(name.Get(), back.Put()), S_OK);
    EXPECT_EQ(back.Get(), nullptr);
    ASSERT_EQ(info->SetInfoText(name.Get(), title.Get()), S_OK);
    ASSERT_EQ(info->SetInfoText(name.Get(), nullptr), S_OK) << "a null BSTR is the empty text";
    ASSERT_EQ(info->GetInfoText(name.Get(), back.Put()), S_OK);
    EXPECT_EQ(back.Get(), nullptr);
    for (int i = 0; i < 64; ++i) {
        // The two middle letters count in base 26: 0 gives IAAX, 25 gives IAZX, 26 gives IBAX and
        // 63 gives ICLX. The last letter X keeps all of them different from INAM.
        const std::wstring id = {L'I', static_cast<wchar_t>(L'A' + i / 26), static_cast<wchar_t>(L'A' + i % 26), L'X'};
        CBstr entryId(Text(id));
        ASSERT_EQ(info->SetInfoText(entryId.Get(), title.Get()), S_OK) << i;
    }
    EXPECT_EQ(info->SetInfoText(name.Get(), title.Get()), E_INVALIDARG) << "a 65th id";
    // IAAX is the id of the loop's first round, so this call replaces a text and adds no entry,
    // which is allowed although the limit is reached.
    CBstr first(Text(L"IAAX")), replaced(Text(L"new"));
    EXPECT_EQ(info->SetInfoText(first.Get(), replaced.Get()), S_OK) << "an id already set is replaced";
    EXPECT_EQ(info->GetInfoText(first.Get(), nullptr), E_INVALIDARG);
}

struct BroadcastRow {
    const char *name;
    std::wstring description, originator;
    LONGLONG reference;
    HRESULT expected;
};

std::ostream &operator<<(std::ostream &out, const BroadcastRow &row) { return out << row.name; }

// Both limits count UTF-8 bytes: 256 for the description and 32 for the originator. 255 letters
// and one two-byte character are 256 characters but 257 bytes, and the text is refused, not cut.
const BroadcastRow kBroadcasts[] = {
    {"Plain", L"Take 1", L"Zelvo", 0, S_OK},
    {"LongestTexts", std::wstring(256, L'd'), std::wstring(32, L'o'), 0x7FFFFFFFFFFFFFFFLL, S_OK},
    {"LongestTwoByteTexts", std::wstring(128, L'\u00E9'), std::wstring(16, L'\u00E9'), 1, S_OK},
    {"DescriptionOneByteTooLong", std::wstring(257, L'd'), L"", 0, E_INVALIDARG},
    {"DescriptionSplitCharacter", std::wstring(255, L'd') + L"\u00E9", L"", 0, E_INVALIDARG},
    {"OriginatorOneByteTooLong", L"", std::wstring(33, L'o'), 0, E_INVALIDARG},
    {"OriginatorLoneSurrogate", L"", L"\xDC00", 0, E_INVALIDARG},
    {"NegativeReference", L"", L"", -1, E_INVALIDARG},
};

class BroadcastTest : public InfoInterfaceTest, public testing::WithParamInterface<BroadcastRow> {};

TEST_P(BroadcastTest, IsTakenOrRefused)
{
    ASSERT_TRUE(info);
    const BroadcastRow &row = GetParam();
    CBstr description(Text(row.description)), originator(Text(row.originator));
    EXPECT_EQ(info->SetBroadcastInfo(description.Get(), originator.Get(), row.reference), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Broadcast, BroadcastTest, testing::ValuesIn(kBroadcasts), testing::PrintToStringParamName());

TEST_F(InfoInterfaceTest, CodingHistoryUpToItsLimit)
{
    ASSERT_TRUE(info);
    // The text is ASCII, so 16384 is its length in characters and in UTF-8 bytes alike.
    CBstr longest(Text(std::wstring(16384, L'h'))), tooLong(Text(std::wstring(16385, L'h')));
    EXPECT_EQ(info->SetCodingHistory(longest.Get()), S_OK);
    EXPECT_EQ(info->SetCodingHistory(tooLong.Get()), E_INVALIDARG);
    EXPECT_EQ(info->SetCodingHistory(nullptr), S_OK);
    EXPECT_EQ(info->ClearBroadcastInfo(), S_OK);
}

// The tags of a connection are those set before it; what is set later reaches the next one.
TEST_F(InfoInterfaceTest, TagsTakeEffectAtTheNextConnection)
{
    ASSERT_TRUE(info);
    TempDir dir;
    CTestSource source;
    const std::string name = dir.File("tags.wav");
    // The name is set once and each connection writes this file anew. The third take is shorter
    // than the second, so the size check also shows that no old bytes remain.
    ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
    const WAVEFORMATEX format = WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    const std::vector<BYTE> data = StreamBytes(0, 400);
    CBstr id(Text(L"INAM")), first(Text(L"ab")), second(Text(L"abc")), description(Text(L"")), none;
    ASSERT_EQ(info->SetInfoText(id.Get(), first.Get()), S_OK);
    // `header` is the offset at which the samples begin, and `chunks` holds the bytes expected
    // from offset 36, behind the RIFF head and the format chunk.
    struct Take {
        size_t header;
        std::string chunks;
    };
    // LIST takes 8 + 4 + 8 + 4 = 24 bytes: "ab" with its NUL is 3 bytes and gets a pad byte, "abc"
    // with its NUL needs none. The bext body is 602 + 9 = 611 bytes (0x263), padded to 612, and
    // 620 with its head. The last 8 bytes are the head of the data chunk. The strings carry their
    // lengths because they contain NULs.
    const Take takes[] = {
        {36 + 24 + 8, std::string("LIST\x10\0\0\0INFOINAM\x03\0\0\0ab\0\0", 24)},
        {36 + 24 + 620 + 8, std::string("LIST\x10\0\0\0INFOINAM\x04\0\0\0abc\0bext\x63\x02\0\0", 32)},
        {44, std::string()},
    };
    for (const Take &take : takes) {
        SCOPED_TRACE(take.header);
        ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
        // The header size tells the rounds apart. Each change is made after Connect, so the file
        // being written must still show the former tags: round one sets what round two expects,
        // and round two removes everything for round three.
        if (take.header == 36 + 24 + 8) {
            ASSERT_EQ(info->SetInfoText(id.Get(), second.Get()), S_OK);
            CBstr history(Text(L"A=PCM,x\r\n")); // 9 bytes: an odd body, padded
            ASSERT_EQ(info->SetBroadcastInfo(description.Get(), nullptr, 44100), S_OK);
            ASSERT_EQ(info->SetCodingHistory(history.Get()), S_OK);
        } else if (take.header != 44) {
            ASSERT_EQ(info->SetInfoText(id.Get(), nullptr), S_OK);
            ASSERT_EQ(info->ClearBroadcastInfo(), S_OK);
        }
        source.Pause();
        EXPECT_EQ(source.Deliver({data, 400, false}).result, S_OK);
        ASSERT_EQ(writer.filter->Stop(), S_OK);
        source.Stop();
        ASSERT_EQ(source.Disconnect(), S_OK);
        const std::vector<BYTE> bytes = ReadFileBytes(name);
        ASSERT_EQ(bytes.size(), take.header + data.size());
        EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 36 + take.chunks.size()), take.chunks);
        // The size field is the last four bytes before the samples.
        EXPECT_EQ(LittleEndianAt(bytes, take.header - 4, 4), data.size()) << "the data size";
        EXPECT_EQ(std::vector<BYTE>(bytes.begin() + take.header, bytes.end()), data);
    }
}

} // namespace
