// The tags a run writes: what the tool's reader takes of a WAV file's INFO lists and "bext"
// chunk, what the output gets of them with --no-tags, --tag and --bext (the reference moved by
// the range's start, the coding history's line), the texts as UTF-8 within the writer's limits,
// the --tag options refused, and the length of the chunks, which the writer's own layout of
// them must match byte for byte, as must the canonical limit it lowers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/WavLimits.h"
#include "format/WavMetadata.h"
#include "tool/cli/Options.h"
#include "tool/cli/Tags.h"
#include "tool/inputs/WaveTags.h"
#include "tool/output/RangeChecks.h"
#include "tests/tool/TestBytes.h"

namespace {

// A RIFF chunk: identifier, 32-bit size (the body's unless given), body, pad byte.
Bytes Chunk(const std::string &id, const Bytes &body, std::int64_t size = -1)
{
    Bytes out = Cat({Text(id), Le(size >= 0 ? static_cast<std::uint64_t>(size) : body.size(), 4), body});
    if (body.size() % 2)
        out.push_back(0);
    return out;
}

// An INFO list of (id, text with its NUL) entries.
Bytes InfoList(std::initializer_list<std::pair<std::string, std::string>> entries)
{
    Bytes body = Text("INFO");
    for (const auto &entry : entries) {
        Bytes text = Text(entry.second);
        text.push_back(0);
        body = Cat({body, Chunk(entry.first, text)});
    }
    return Chunk("LIST", body);
}

// A "bext" body of version 1: description, originator, the time reference's two halves, the
// coding history.
Bytes Bext(const std::string &description, const std::string &originator, std::uint64_t reference,
           const std::string &history)
{
    Bytes body(602, 0);
    std::memcpy(body.data(), description.data(), description.size());
    std::memcpy(body.data() + 256, originator.data(), originator.size());
    const Bytes halves = Cat({Le(reference & 0xFFFFFFFF, 4), Le(reference >> 32, 4)});
    std::copy(halves.begin(), halves.end(), body.begin() + 338);
    body[346] = 1;
    return Chunk("bext", Cat({body, Text(history)}));
}

const Bytes kFmt = Chunk("fmt ", Cat({Le(1, 2), Le(2, 2), Le(48000, 4), Le(192000, 4), Le(4, 2), Le(16, 2)}));

// A WAV file of the chunks before and after 8 bytes of data (two frames).
Bytes Wav(const Bytes &before, const Bytes &after = {}, const char *form = "RIFF", std::uint32_t dataSize = 8)
{
    const Bytes chunks = Cat({kFmt, before, Text("data"), Le(dataSize, 4), Bytes(8, 0x11), after});
    return Cat({Text(form), Le(4 + chunks.size(), 4), Text("WAVE"), chunks});
}

// The tags a row expects: its INFO entries in their order, and its bext chunk or none.
void ExpectTags(const WavTags &tags, const std::vector<InfoTag> &info, bool bext, const BroadcastTags &broadcast)
{
    ASSERT_EQ(tags.info.size(), info.size());
    for (std::size_t i = 0; i < info.size(); ++i) {
        EXPECT_EQ(tags.info[i].id, info[i].id) << i;
        EXPECT_EQ(tags.info[i].text, info[i].text) << i;
    }
    ASSERT_EQ(tags.bext.has_value(), bext);
    if (bext) {
        EXPECT_EQ(tags.bext->description, broadcast.description);
        EXPECT_EQ(tags.bext->originator, broadcast.originator);
        EXPECT_EQ(tags.bext->timeReference, broadcast.timeReference);
        EXPECT_EQ(tags.bext->codingHistory, broadcast.codingHistory);
    }
}

struct ReadRow {
    const char *name;
    Bytes file;
    bool pastData; // a file, read past its data
    std::vector<InfoTag> info;
    bool bext;
    BroadcastTags broadcast;
};

void PrintTo(const ReadRow &row, std::ostream *out) { *out << row.name; }

class TagsOfAFile : public testing::TestWithParam<ReadRow> {};

// The layout as the tool's header reader leaves it: the data right after its chunk header.
WaveLayout LayoutOf(const Bytes &file)
{
    WaveLayout layout;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::uint32_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | static_cast<std::uint32_t>(file[at + 7]) << 24;
        if (std::memcmp(&file[at], "data", 4) == 0) {
            layout.dataOffset = static_cast<std::int64_t>(at + 8);
            layout.dataBytes = layout.declaredBytes = 8;
            break;
        }
        at += 8 + size + (size & 1);
    }
    return layout;
}

TEST_P(TagsOfAFile, AreRead)
{
    const ReadRow &row = GetParam();
    const Bytes &file = row.file;
    const ReadAtFunction readAt = [&file](std::int64_t offset, void *buffer, std::size_t bytes) {
        if (offset < 0 || static_cast<std::size_t>(offset) + bytes > file.size())
            return false;
        std::memcpy(buffer, file.data() + offset, bytes);
        return true;
    };
    const WavTags tags = ReadWaveTags(static_cast<std::int64_t>(file.size()), readAt, LayoutOf(file), row.pastData);
    ExpectTags(tags, row.info, row.bext, row.broadcast);
}

const std::string kLong(5000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Files, TagsOfAFile,
    testing::Values(
        ReadRow{"ffmpeg's list before the data", Wav(InfoList({{"INAM", "Take"}, {"IART", "Zelvo"}, {"ISFT", "Lavf"}})),
                true, {{"INAM", "Take"}, {"IART", "Zelvo"}, {"ISFT", "Lavf"}}, false, {}},
        // Odd lengths: the text and its NUL of 3 and 4 bytes, each padded.
        ReadRow{"odd and even lengths", Wav(InfoList({{"INAM", "ab"}, {"ICMT", "abc"}, {"IART", "a"}})), true,
                {{"INAM", "ab"}, {"ICMT", "abc"}, {"IART", "a"}}, false, {}},
        ReadRow{"a list after the data, in a file", Wav({}, InfoList({{"INAM", "After"}})), true, {{"INAM", "After"}},
                false, {}},
        ReadRow{"a list after the data, in a stream", Wav({}, InfoList({{"INAM", "After"}})), false, {}, false, {}},
        ReadRow{"an RF64 file's list after its data", Wav({}, InfoList({{"INAM", "Big"}}), "RF64", 0xFFFFFFFF), true,
                {{"INAM", "Big"}}, false, {}},
        ReadRow{"data of unknown length: nothing after it", Wav({}, InfoList({{"INAM", "After"}}), "RIFF", 0xFFFFFFFF),
                true, {}, false, {}},
        // Not INFO ids, empty texts, another list's form: left out; an id twice keeps its last.
        ReadRow{"what is left out", Wav(Cat({InfoList({{"inam", "lower"}, {"INAM", ""}, {"I\x01" "AB", "ctl"},
                                                        {"ICMT", "one"}, {"ICMT", "two"}}),
                                             Chunk("LIST", Cat({Text("adtl"), Chunk("labl", Text("x\0\0\0"))}))})),
                true, {{"ICMT", "two"}}, false, {}},
        // Latin-1 from an older writer becomes UTF-8; trailing spaces go; a text past the
        // limit is cut to it.
        ReadRow{"texts", Wav(InfoList({{"INAM", "Caf\xE9  "}, {"IART", "Caf\xC3\xA9"}, {"ICMT", kLong}})), true,
                {{"INAM", "Caf\xC3\xA9"}, {"IART", "Caf\xC3\xA9"}, {"ICMT", kLong.substr(0, 4096)}}, false, {}},
        ReadRow{"a bext chunk", Wav(Bext("Scene 4", "Desk", 0x123456789ULL, "A=PCM,F=48000,W=24,M=mono,T=desk\r\n")),
                true, {}, true, {"Scene 4", "Desk", "A=PCM,F=48000,W=24,M=mono,T=desk\r\n", 0x123456789ULL}},
        // Fields filled to their last byte have no NUL.
        ReadRow{"full fields", Wav(Bext(std::string(256, 'd'), std::string(32, 'o'), 7, "")), true, {}, true,
                {std::string(256, 'd'), std::string(32, 'o'), "", 7}},
        ReadRow{"a bext chunk too short", Wav(Chunk("bext", Bytes(600, 0))), true, {}, false, {}}));

// A text of a file's field: up to its NUL, UTF-8 kept, Latin-1 made UTF-8, cut before a whole
// character.
TEST(FieldText, IsUtf8WithinItsLimit)
{
    struct Row {
        std::string bytes;
        std::size_t limit;
        std::string text;
    };
    for (const Row &row : {Row{std::string("ab\0cd", 5), 10, "ab"}, Row{"\xE9t\xE9", 10, "\xC3\xA9t\xC3\xA9"},
                           Row{"\xC3\xA9t\xC3\xA9", 4, "\xC3\xA9t"}, Row{"\xC3\xA9t\xC3\xA9", 3, "\xC3\xA9t"},
                           Row{"a\xE2\x82\xAC", 3, "a"}, Row{"\xF0\x9F\x8E\xB5", 4, "\xF0\x9F\x8E\xB5"},
                           // A surrogate's form and an overlong one are not UTF-8: Latin-1.
                           Row{"\xED\xA0\x80", 10, "\xC3\xAD\xC2\xA0\xC2\x80"}, Row{"\xC0\xAF", 10, "\xC3\x80\xC2\xAF"},
                           Row{"x  ", 10, "x"}, Row{"", 10, ""}}) {
        EXPECT_EQ(FieldText(row.bytes.data(), row.bytes.size(), row.limit), row.text) << row.bytes;
    }
}

const StreamFormat kStereo{2, 16, 48000, false};

struct MergeRow {
    const char *name;
    TagChoice choice;
    WavTags input;
    std::int64_t start;
    std::vector<InfoTag> info;
    bool bext;
    BroadcastTags broadcast;
};

void PrintTo(const MergeRow &row, std::ostream *out) { *out << row.name; }

class OutputTagsOf : public testing::TestWithParam<MergeRow> {};

TEST_P(OutputTagsOf, TheChoice)
{
    const MergeRow &row = GetParam();
    WavTags tags;
    std::string sentence;
    ASSERT_TRUE(OutputTags(row.choice, row.input, row.start, kStereo, &tags, &sentence)) << sentence;
    ExpectTags(tags, row.info, row.bext, row.broadcast);
}

const WavTags kTagged{{{"INAM", "Take"}, {"IART", "Zelvo"}}, std::nullopt};
const WavTags kBroadcast{{{"INAM", "Take"}},
                         BroadcastTags{"Scene 4", "Desk", "A=PCM,F=48000,W=16,M=stereo,T=desk\r\n", 1000000}};
const std::string kLine = "A=PCM,F=48000,W=16,M=stereo,T=wavwriter; trimmed from frame 48000\r\n";

INSTANTIATE_TEST_SUITE_P(
    Choices, OutputTagsOf,
    testing::Values(
        MergeRow{"the input's kept", {}, kTagged, 48000, kTagged.info, false, {}},
        MergeRow{"--no-tags", {false, {}, false}, kBroadcast, 48000, {}, false, {}},
        // --tag replaces in place, adds at the end, and an empty text removes.
        MergeRow{"--tag", {true, {{"IART", "Other"}, {"ICMT", "New"}, {"INAM", ""}}, false}, kTagged, 0,
                 {{"IART", "Other"}, {"ICMT", "New"}}, false, {}},
        MergeRow{"--no-tags --tag", {false, {{"ICMT", "Only"}, {"IART", ""}}, false}, kTagged, 0, {{"ICMT", "Only"}},
                 false, {}},
        // The input's bext: its reference plus the start, its history and the line.
        MergeRow{"the input's bext", {}, kBroadcast, 48000, kBroadcast.info, true,
                 {"Scene 4", "Desk", kBroadcast.bext->codingHistory + kLine, 1048000}},
        MergeRow{"the input's bext with --bext", {true, {}, true}, kBroadcast, 48000, kBroadcast.info, true,
                 {"Scene 4", "Desk", kBroadcast.bext->codingHistory + kLine, 1048000}},
        // A history whose last line has no CR LF gets one before the line.
        MergeRow{"a history without its last CR LF", {}, WavTags{{}, BroadcastTags{"", "", "A=ANALOGUE", 5}}, 48000, {},
                 true, {"", "", "A=ANALOGUE\r\n" + kLine, 48005}},
        MergeRow{"--bext alone", {true, {}, true}, kTagged, 48000, kTagged.info, true, {"", "wavwriter", kLine, 48000}},
        MergeRow{"--no-tags --bext", {false, {}, true}, kBroadcast, 48000, {}, true, {"", "wavwriter", kLine, 48000}},
        MergeRow{"the largest reference", {}, WavTags{{}, BroadcastTags{"", "", "", INT64_MAX - 48000}}, 48000, {},
                 true, {"", "", kLine, INT64_MAX}}));

TEST(OutputTags, RefuseAReferencePastTheLargest)
{
    WavTags tags;
    std::string sentence;
    const WavTags input{{}, BroadcastTags{"", "", "", INT64_MAX - 47999}};
    EXPECT_FALSE(OutputTags(TagChoice{}, input, 48000, kStereo, &tags, &sentence));
    EXPECT_NE(sentence.find("--no-tags"), std::string::npos) << sentence;
    // Without the input's tags the start alone is the reference.
    EXPECT_TRUE(OutputTags(TagChoice{false, {}, true}, input, 48000, kStereo, &tags, &sentence));
    EXPECT_EQ(tags.bext->timeReference, 48000U);
}

TEST(OutputTags, KeepTheOptionsIdsWithinTheLimit)
{
    WavTags input;
    for (int i = 0; i < 64; ++i)
        input.info.push_back({"I" + std::to_string(100 + i), "in"});
    const TagChoice choice{true, {{"INAM", "Mine"}, {"I163", "Last"}, {"IART", "Me"}}, false};
    WavTags tags;
    std::string sentence;
    ASSERT_TRUE(OutputTags(choice, input, 0, kStereo, &tags, &sentence));
    // Two new ids: the input's last two that are not the options' give way.
    ASSERT_EQ(tags.info.size(), 64U);
    EXPECT_EQ(tags.info[61].id, "I163");
    EXPECT_EQ(tags.info[61].text, "Last");
    EXPECT_EQ(tags.info[60].id, "I160");
    EXPECT_EQ(tags.info[62].id, "INAM");
    EXPECT_EQ(tags.info[63].id, "IART");
}

TEST(OutputTags, KeepTheOldestHistoryLinesThatFit)
{
    std::string history;
    for (int i = 0; history.size() < kMaxCodingHistoryBytes; ++i)
        history += "A=PCM,F=48000,W=16,M=stereo,T=step " + std::to_string(i) + "\r\n";
    WavTags tags;
    std::string sentence;
    ASSERT_TRUE(OutputTags(TagChoice{}, WavTags{{}, BroadcastTags{"", "", history, 0}}, 48000, kStereo, &tags, &sentence));
    const std::string &kept = tags.bext->codingHistory;
    EXPECT_LE(kept.size(), kMaxCodingHistoryBytes);
    EXPECT_GT(kept.size(), kMaxCodingHistoryBytes - 2 * kLine.size());
    ASSERT_GE(kept.size(), kLine.size());
    EXPECT_EQ(kept.substr(kept.size() - kLine.size()), kLine);
    const std::string lines = kept.substr(0, kept.size() - kLine.size());
    EXPECT_EQ(history.compare(0, lines.size(), lines), 0) << "the oldest lines";
    EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n") << "whole lines";
}

TEST(TrimmedHistoryLine, NamesTheFormatAndTheStart)
{
    EXPECT_EQ(TrimmedHistoryLine({1, 8, 8000, false}, 0), "A=PCM,F=8000,W=8,M=mono,T=wavwriter; trimmed from frame 0\r\n");
    EXPECT_EQ(TrimmedHistoryLine({2, 24, 96000, false}, 4886718345),
              "A=PCM,F=96000,W=24,M=stereo,T=wavwriter; trimmed from frame 4886718345\r\n");
    EXPECT_EQ(TrimmedHistoryLine({6, 32, 48000, true}, 7), "A=PCM,F=48000,W=32,T=wavwriter; float; trimmed from frame 7\r\n");
}

// The tool's count of the chunks' bytes is the length of the writer's own chunks.
TEST(TagChunkBytes, IsTheLengthOfTheWritersChunks)
{
    const std::vector<WavTags> rows = {
        WavTags{},
        WavTags{{{"INAM", "a"}}, std::nullopt},
        WavTags{{{"INAM", "ab"}, {"IART", "abc"}, {"ICMT", std::string(4096, 'x')}}, std::nullopt},
        WavTags{{}, BroadcastTags{"d", "o", "", 1}},
        WavTags{{{"INAM", "Caf\xC3\xA9"}}, BroadcastTags{"", "wavwriter", kLine, 48000}},
        WavTags{{}, BroadcastTags{"", "", std::string(kMaxCodingHistoryBytes - 1, 'h'), 0}},
    };
    for (const WavTags &tags : rows) {
        WavMetadata metadata;
        for (const InfoTag &tag : tags.info)
            ASSERT_TRUE(metadata.SetInfo(tag.id.c_str(), tag.text));
        metadata.broadcast = tags.bext.has_value();
        if (tags.bext) {
            metadata.bext.description = tags.bext->description;
            metadata.bext.originator = tags.bext->originator;
            metadata.bext.codingHistory = tags.bext->codingHistory;
        }
        EXPECT_EQ(TagChunkBytes(tags), static_cast<std::int64_t>(BuildMetadataChunks(metadata).size()))
            << DescribeTags(tags);
    }
}

TEST(WavDataLimit, IsLoweredByTheTagsChunks)
{
    EXPECT_EQ(WavDataLimit(false, 0), kMaxWavDataBytes);
    EXPECT_EQ(WavDataLimit(true, 0), kMaxStreamLayoutWavDataBytes);
    EXPECT_EQ(WavDataLimit(false, 622), 0xFFFFFFFFLL - 36 - 1 - 622);
    EXPECT_EQ(WavDataLimit(true, 24), 0xFFFFFFFFLL - 72 - 1 - 24);
}

TEST(DescribeTags, NamesTheIdsAndTheReference)
{
    EXPECT_EQ(DescribeTags(WavTags{}), "");
    EXPECT_EQ(DescribeTags(kTagged), "INFO INAM IART");
    EXPECT_EQ(DescribeTags(WavTags{{}, BroadcastTags{"", "", "", 48000}}), "bext at frame 48000");
    EXPECT_EQ(DescribeTags(kBroadcast), "INFO INAM, bext at frame 1000000");
}

// --tag: what the options hold, and each line refused with its sentence.
TEST(TagOptions, AreTaken)
{
    Options options;
    std::string error;
    ASSERT_TRUE(ParseOptions({"--tag", "INAM=Take", "--tag=IART=a=b", "--tag", "INAM=", "--tag", "I   =x", "--no-tags",
                              "--bext", "in", "out.wav"},
                             &options, &error))
        << error;
    ASSERT_EQ(options.tags.tags.size(), 3U);
    EXPECT_EQ(options.tags.tags[0].id, "INAM");
    EXPECT_EQ(options.tags.tags[0].text, "") << "the last text of an id, in the place of its first";
    EXPECT_EQ(options.tags.tags[1].text, "a=b");
    EXPECT_EQ(options.tags.tags[2].id, "I   ");
    EXPECT_FALSE(options.tags.keepInputTags);
    EXPECT_TRUE(options.tags.bext);
    ASSERT_TRUE(ParseOptions({"--tag", "ICMT=" + std::string(4096, 'x'), "in", "out.wav"}, &options, &error)) << error;
    EXPECT_TRUE(options.tags.keepInputTags);
    EXPECT_FALSE(options.tags.bext);
}

TEST(TagOptions, AreRefusedWithTheirSentence)
{
    std::vector<std::string> many;
    for (int i = 0; i < 65; ++i)
        many.push_back("--tag=I" + std::to_string(100 + i) + "=x");
    many.insert(many.end(), {"in", "out.wav"});
    struct Row {
        std::vector<std::string> arguments;
        const char *says;
    };
    for (const Row &row : {Row{{"--tag", "INAM", "in", "out.wav"}, "takes ID=TEXT"},
                           Row{{"--tag", "NAME=x", "in", "out.wav"}, "'NAME' is not an INFO id"},
                           Row{{"--tag", "INA=x", "in", "out.wav"}, "'INA' is not an INFO id"},
                           Row{{"--tag", "INAME=x", "in", "out.wav"}, "'INAME' is not an INFO id"},
                           Row{{"--tag", "=x", "in", "out.wav"}, "'' is not an INFO id"},
                           Row{{"--tag", "IN\tM=x", "in", "out.wav"}, "'IN\\x09M' is not an INFO id"},
                           Row{{"--tag", "INAM=Caf\xE9", "in", "out.wav"}, "INAM: the text is not UTF-8"},
                           Row{{"--tag", "ICMT=" + std::string(4097, 'x'), "in", "out.wav"}, "4097 bytes, more than the 4096"},
                           Row{many, "more than 64 ids"},
                           Row{{"--tag", "INAM=x", "--raw", "in", "out.raw"}, "--tag writes a chunk of the WAV header"},
                           Row{{"--raw", "--bext", "in", "out.raw"}, "--bext writes a chunk of the WAV header"},
                           Row{{"--tag", "in", "out.wav"}, "takes ID=TEXT"}}) {
        Options options;
        std::string error;
        EXPECT_FALSE(ParseOptions(row.arguments, &options, &error)) << row.says;
        EXPECT_NE(error.find(row.says), std::string::npos) << error;
    }
    // --no-tags with --raw asks for nothing the raw samples lack.
    Options options;
    std::string error;
    EXPECT_TRUE(ParseOptions({"--raw", "--no-tags", "in", "-"}, &options, &error)) << error;
}

} // namespace
