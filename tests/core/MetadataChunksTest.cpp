// The metadata chunks' bytes ("LIST"/"INFO" and "bext") for tables of entries, each row
// checkable by hand; the headers they sit in, with and without the RF64-ready "JUNK" chunk,
// in both header layouts, and the updates of a file the core writes with them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "format/WavHeader.h"
#include "format/WavMetadata.h"
#include "tests/core/CoreFixture.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

std::vector<BYTE> Ascii(const std::string &text) { return std::vector<BYTE>(text.begin(), text.end()); }

std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts)
{
    std::vector<BYTE> out;
    for (const std::vector<BYTE> &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

WavMetadata Info(std::initializer_list<std::pair<const char *, std::string>> entries)
{
    WavMetadata metadata;
    for (const auto &entry : entries)
        EXPECT_TRUE(metadata.SetInfo(entry.first, entry.second));
    return metadata;
}

struct ChunkRow {
    const char *name;
    WavMetadata metadata;
    std::vector<BYTE> bytes;
};

std::ostream &operator<<(std::ostream &out, const ChunkRow &row) { return out << row.name; }

WavMetadata Broadcast(const std::string &description, const std::string &originator, ULONGLONG reference,
                      const std::string &history)
{
    WavMetadata metadata;
    metadata.broadcast = true;
    metadata.bext.description = description;
    metadata.bext.originator = originator;
    metadata.bext.timeReference = reference;
    metadata.bext.codingHistory = history;
    SetOriginationTime(metadata.bext, 2027, 1, 2, 3, 4, 5);
    return metadata;
}

// The fixed part of "bext" version 1 for a description, an originator and a time reference:
// 256 + 32 bytes of NUL-padded text, 32 of an empty originator reference, the date and time
// (2027-01-02 03:04:05), the reference's low and high halves, version 1, 64 bytes of UMID and
// 190 reserved, all zeros.
std::vector<BYTE> BextBody(const std::string &description, const std::string &originator,
                           std::vector<BYTE> referenceHalves)
{
    std::vector<BYTE> description256 = Ascii(description), originator32 = Ascii(originator);
    description256.resize(256, 0);
    originator32.resize(32, 0);
    return Join({description256, originator32, std::vector<BYTE>(32, 0), Ascii("2027-01-0203:04:05"),
                 referenceHalves, {0x01, 0x00}, std::vector<BYTE>(64 + 190, 0)});
}

const ChunkRow kChunks[] = {
    {"NoMetadataNoBytes", WavMetadata(), {}},
    // "ab" and its NUL: an odd body of 3, one pad byte; LIST size 4 + 8 + 3 + 1 = 16.
    {"OneEntryOfEvenTextIsPadded", Info({{"INAM", "ab"}}),
     Join({Ascii("LIST"), {0x10, 0, 0, 0}, Ascii("INFOINAM"), {0x03, 0, 0, 0}, Ascii("ab"), {0x00, 0x00}})},
    // "abc" and its NUL: an even body of 4, no pad byte; LIST size 4 + 8 + 4 = 16.
    {"OneEntryOfOddTextIsNotPadded", Info({{"IART", "abc"}}),
     Join({Ascii("LIST"), {0x10, 0, 0, 0}, Ascii("INFOIART"), {0x04, 0, 0, 0}, Ascii("abc"), {0x00}})},
    // In the order first set: INAM "T" (2, even), ICMT "é" (UTF-8 C3 A9 and the NUL: 3, padded),
    // ISFT "x y" (4); LIST size 4 + 10 + 12 + 12 = 38 = 0x26.
    {"EntriesInTheirOrderUtf8", Info({{"INAM", "T"}, {"ICMT", "\xC3\xA9"}, {"ISFT", "x y"}}),
     Join({Ascii("LIST"), {0x26, 0, 0, 0}, Ascii("INFOINAM"), {0x02, 0, 0, 0}, Ascii("T"), {0x00},
           Ascii("ICMT"), {0x03, 0, 0, 0}, {0xC3, 0xA9, 0x00, 0x00}, Ascii("ISFT"), {0x04, 0, 0, 0},
           Ascii("x y"), {0x00}})},
    // Body 602 = 0x25A, even, no history.
    {"BroadcastWithoutHistory", Broadcast("Desc", "Orig", 0x0000000123456789ULL, ""),
     Join({Ascii("bext"), {0x5A, 0x02, 0, 0}, BextBody("Desc", "Orig", {0x89, 0x67, 0x45, 0x23, 0x01, 0, 0, 0})})},
    // Body 602 + 7 = 609 = 0x261, odd: a pad byte behind the history.
    {"BroadcastHistoryOfOddLengthIsPadded", Broadcast("", "", 48000, "A=PCM\r\n"),
     Join({Ascii("bext"), {0x61, 0x02, 0, 0}, BextBody("", "", {0x80, 0xBB, 0, 0, 0, 0, 0, 0}), Ascii("A=PCM\r\n"),
           {0x00}})},
    // Texts that fill their fields have no NUL: 256 and 32 bytes exactly.
    {"BroadcastTextsFillTheirFields", Broadcast(std::string(256, 'd'), std::string(32, 'o'), 0, "H\r\n"),
     Join({Ascii("bext"), {0x5D, 0x02, 0, 0},
           BextBody(std::string(256, 'd'), std::string(32, 'o'), std::vector<BYTE>(8, 0)), Ascii("H\r\n"), {0x00}})},
    // The list comes first, then "bext".
    {"InfoThenBroadcast",
     [] {
         WavMetadata both = Broadcast("", "", 1, "");
         both.SetInfo("INAM", "abc");
         return both;
     }(),
     Join({Ascii("LIST"), {0x10, 0, 0, 0}, Ascii("INFOINAM"), {0x04, 0, 0, 0}, Ascii("abc"), {0x00}, Ascii("bext"),
           {0x5A, 0x02, 0, 0}, BextBody("", "", {0x01, 0, 0, 0, 0, 0, 0, 0})})},
};

class MetadataChunkTest : public testing::TestWithParam<ChunkRow> {};

TEST_P(MetadataChunkTest, BuildsTheBytes)
{
    EXPECT_EQ(BuildMetadataChunks(GetParam().metadata), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Wav, MetadataChunkTest, testing::ValuesIn(kChunks), testing::PrintToStringParamName());

TEST(MetadataLimits, InfoIdsAreAnIAndThreePrintableCharacters)
{
    EXPECT_TRUE(IsInfoId("INAM", 4));
    EXPECT_TRUE(IsInfoId("I~ !", 4));
    EXPECT_FALSE(IsInfoId("inam", 4));
    EXPECT_FALSE(IsInfoId("NAMI", 4));
    EXPECT_FALSE(IsInfoId("INA", 3));
    EXPECT_FALSE(IsInfoId("INAME", 5));
    EXPECT_FALSE(IsInfoId("IN\x1F" "M", 4));
    EXPECT_FALSE(IsInfoId("IN\x7F" "M", 4));
}

TEST(MetadataLimits, EntriesUpToTheirLimitReplacedAndRemoved)
{
    WavMetadata metadata;
    for (std::size_t i = 0; i < kMaxInfoEntries; ++i) {
        const char id[4] = {'I', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), 'X'};
        ASSERT_TRUE(metadata.SetInfo(id, "t"));
    }
    EXPECT_FALSE(metadata.SetInfo("IZZZ", "one too many"));
    EXPECT_TRUE(metadata.SetInfo("IAAX", "replaced")) << "an id already set takes a new text";
    EXPECT_EQ(metadata.info.size(), kMaxInfoEntries);
    EXPECT_EQ(metadata.info.front().text, "replaced");
    EXPECT_TRUE(metadata.SetInfo("IAAX", ""));
    EXPECT_EQ(metadata.Find("IAAX"), nullptr);
    EXPECT_TRUE(metadata.SetInfo("IZZZ", "fits again"));
    EXPECT_EQ(metadata.info.back().text, "fits again");
}

// ---- The headers they lie in ------------------------------------------------------------

constexpr AudioFormat kCdFormat{2, 16, 44100, WAVE_FORMAT_PCM, 4, false, 0, 16};
constexpr AudioFormat kFloatStereo{2, 32, 48000, WAVE_FORMAT_IEEE_FLOAT, 8, false, 0, 32};

// INAM "ab": 24 bytes of chunks.
const std::vector<BYTE> kListAb =
    Join({Ascii("LIST"), {0x10, 0, 0, 0}, Ascii("INFOINAM"), {0x03, 0, 0, 0}, Ascii("ab"), {0x00, 0x00}});

const std::vector<BYTE> kCdFmt = {0x66, 0x6D, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,
                                  0x44, 0xAC, 0x00, 0x00, 0x10, 0xB1, 0x02, 0x00, 0x04, 0x00, 0x10, 0x00};

struct HeaderRow {
    const char *name;
    AudioFormat format;
    LONG headerLayout, largeFileMode;
    LONGLONG dataBytes;
    std::vector<BYTE> bytes;
};

std::ostream &operator<<(std::ostream &out, const HeaderRow &row) { return out << row.name; }

const HeaderRow kHeaders[] = {
    // 36 + 24 + 8: the data at 68; RIFF size 60 + 10 = 70 = 0x46.
    {"CanonicalWithInfo", kCdFormat, 0, 0, 10,
     Join({Ascii("RIFF"), {0x46, 0, 0, 0}, Ascii("WAVE"), kCdFmt, kListAb, Ascii("data"), {0x0A, 0, 0, 0}})},
    // Odd data: the RIFF size counts the pad byte, 60 + 11 + 1 = 72 = 0x48.
    {"CanonicalWithInfoOddData", kCdFormat, 0, 0, 11,
     Join({Ascii("RIFF"), {0x48, 0, 0, 0}, Ascii("WAVE"), kCdFmt, kListAb, Ascii("data"), {0x0B, 0, 0, 0}})},
    // The RF64-ready JUNK chunk first, the data at 104; RIFF size 96 = 0x60.
    {"Rf64RoomWithInfo", kCdFormat, 0, 1, 0,
     Join({Ascii("RIFF"), {0x60, 0, 0, 0}, Ascii("WAVE"), Ascii("JUNK"), {0x1C, 0, 0, 0}, std::vector<BYTE>(28, 0),
           kCdFmt, kListAb, Ascii("data"), {0, 0, 0, 0}})},
    // Past the 32-bit sizes: RF64, ds64 with RIFF size 0xFFFFFFFF + 1 ... = 4,294,967,224 + 96 =
    // 0x1_0000_0018, data 0xFFFFFFB8, 0x3FFFFFEE frames; the metadata stay where they were.
    {"Rf64WithInfo", kCdFormat, 0, 1, 4'294'967'224,
     Join({Ascii("RF64"), {0xFF, 0xFF, 0xFF, 0xFF}, Ascii("WAVE"), Ascii("ds64"), {0x1C, 0, 0, 0},
           {0x18, 0, 0, 0, 0x01, 0, 0, 0, 0xB8, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xEE, 0xFF, 0xFF, 0x3F, 0, 0, 0, 0, 0, 0,
            0, 0},
           kCdFmt, kListAb, Ascii("data"), {0xFF, 0xFF, 0xFF, 0xFF}})},
    // Header layout 1, float: the 18-byte fmt, the fact chunk (2 frames), then the list, the
    // data at 58 + 24 = 82; RIFF size 74 + 16 = 90 = 0x5A.
    {"StreamLayoutFloatWithInfo", kFloatStereo, 1, 0, 16,
     Join({Ascii("RIFF"), {0x5A, 0, 0, 0}, Ascii("WAVE"),
           {0x66, 0x6D, 0x74, 0x20, 0x12, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x80, 0xBB, 0x00, 0x00, 0x00, 0xDC,
            0x05, 0x00, 0x08, 0x00, 0x20, 0x00, 0x00, 0x00},
           Ascii("fact"), {0x04, 0, 0, 0, 0x02, 0, 0, 0}, kListAb, Ascii("data"), {0x10, 0, 0, 0}})},
};

class MetadataHeaderTest : public testing::TestWithParam<HeaderRow> {};

TEST_P(MetadataHeaderTest, BuildsTheBytes)
{
    const HeaderRow &row = GetParam();
    const WavFileLayout layout = PlanWavFile(row.format, row.headerLayout, row.largeFileMode, kListAb);
    ASSERT_EQ(layout.headerBytes, row.bytes.size());
    std::vector<BYTE> buffer(layout.headerBytes + 16, 0xCC);
    BuildWavHeader(buffer.data(), layout, row.dataBytes);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + layout.headerBytes), row.bytes);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin() + layout.headerBytes, buffer.end()), std::vector<BYTE>(16, 0xCC))
        << "no byte behind the header is touched";
    EXPECT_EQ(WavDataLimit(layout), WavDataLimit(PlanWavFile(row.format, row.headerLayout, row.largeFileMode)) -
                                        24)
        << "the chunks take their room from the data's limit";
}

INSTANTIATE_TEST_SUITE_P(Wav, MetadataHeaderTest, testing::ValuesIn(kHeaders), testing::PrintToStringParamName());

// The switch to RF64 writes the data size and the fact count where the metadata moved them.
TEST(MetadataHeaderSteps, TheSwitchToRf64FindsTheMovedSizes)
{
    const WavFileLayout layout = PlanWavFile(kFloatStereo, 1, 1, kListAb);
    EXPECT_EQ(layout.factCountOffset, 12u + 36 + 26 + 8);
    EXPECT_EQ(layout.dataSizeOffset, layout.factCountOffset + 4 + 24 + 4);
    const HeaderSpans steps = BecomeRf64(layout);
    ASSERT_EQ(steps.count, 5);
    EXPECT_EQ(steps.spans[3].offset, layout.dataSizeOffset);
    EXPECT_EQ(steps.spans[4].offset, layout.factCountOffset);
}

// ---- A file the core writes ----------------------------------------------------------------

class MetadataFileTest : public CoreTest {};

TEST_F(MetadataFileTest, TagsSetBeforeTheConnectionLieBeforeTheDataAndStayAtEachUpdate)
{
    ASSERT_EQ(core.SetInfoText(L"INAM", 4, L"ab", 2), S_OK);
    core.SetFormat(kCdFormat);
    const std::string path = dir.File("tags.wav");
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(core.SetInfoText(L"IART", 4, L"later", 5), S_OK); // for the next connection
    FeedInBuffers(176400, 176400); // one second: the header's update
    FeedInBuffers(8);
    const std::vector<BYTE> updated = ReadFileBytes(path);
    ASSERT_GE(updated.size(), 68u);
    EXPECT_EQ(std::vector<BYTE>(updated.begin() + 36, updated.begin() + 60), kListAb);
    EXPECT_EQ(std::vector<BYTE>(updated.begin() + 60, updated.begin() + 64), Ascii("data"));
    EXPECT_EQ(updated[64] | updated[65] << 8 | updated[66] << 16, 176400) << "the update's data size";
    ASSERT_EQ(core.Finish(), S_OK);
    const std::vector<BYTE> finished = ReadFileBytes(path);
    ASSERT_EQ(finished.size(), 68u + 176408);
    EXPECT_EQ(std::vector<BYTE>(finished.begin(), finished.begin() + 68),
              Join({Ascii("RIFF"), {0x3C + 0x18, 0xB1, 0x02, 0}, Ascii("WAVE"), kCdFmt, kListAb, Ascii("data"),
                    {0x18, 0xB1, 0x02, 0}}));
    EXPECT_EQ(std::vector<BYTE>(finished.begin() + 68, finished.begin() + 72), StreamBytes(0, 4));
}

TEST_F(MetadataFileTest, WithoutTagsTheHeaderIsTheCanonicalOne)
{
    ASSERT_EQ(core.SetInfoText(L"INAM", 4, L"gone", 4), S_OK);
    ASSERT_EQ(core.SetInfoText(L"INAM", 4, nullptr, 0), S_OK);
    ASSERT_EQ(core.SetBroadcastInfo(L"d", 1, L"o", 1, 5), S_OK);
    core.ClearBroadcastInfo();
    core.SetFormat(kCdFormat);
    const std::string path = dir.File("plain.wav");
    ASSERT_EQ(Connect(path), S_OK);
    FeedInBuffers(8);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(ReadFileBytes(path).size(), 44u + 8);
}

TEST_F(MetadataFileTest, TheBroadcastChunkCarriesTheConnectionsDateAndTime)
{
    ASSERT_EQ(core.SetBroadcastInfo(L"Desc", 4, L"Orig", 4, 0x123456789LL), S_OK);
    ASSERT_EQ(core.SetCodingHistory(L"A=PCM\r\n", 7), S_OK);
    core.SetFormat(kCdFormat);
    const std::string path = dir.File("bext.wav");
    SYSTEMTIME before = {};
    GetLocalTime(&before);
    ASSERT_EQ(Connect(path), S_OK);
    FeedInBuffers(4);
    ASSERT_EQ(core.Finish(), S_OK);
    const std::vector<BYTE> bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 36u + 8 + 610 + 8 + 4);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 36, bytes.begin() + 44), Join({Ascii("bext"), {0x61, 0x02, 0, 0}}));
    const std::string date(bytes.begin() + 44 + 320, bytes.begin() + 44 + 330);
    char year[8];
    std::snprintf(year, sizeof year, "%04d-", before.wYear);
    EXPECT_EQ(date.substr(0, 5), year) << date;
    EXPECT_EQ(date[7], '-');
    EXPECT_EQ(std::string(bytes.begin() + 44 + 330, bytes.begin() + 44 + 338).find(':'), 2u);
    EXPECT_EQ(std::string(bytes.begin() + 44 + 602, bytes.begin() + 44 + 609), "A=PCM\r\n");
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 654, bytes.begin() + 658), Ascii("data"));
}

} // namespace
