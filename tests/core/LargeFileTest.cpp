// Large-file mode 1: the 80-byte header with its JUNK chunk, a plain WAV file up to the 32-bit
// sizes and RF64 past them, the mode's effect at the next output, a second file of the same
// writer, and the steps to RF64, each of which leaves a valid file that describes no more than
// the data present; and the edges of both modes byte by byte: the last byte a plain WAV file
// holds, the first past it, a file that ends where its offset's low 32 bits are all ones. The
// files past 4 GiB are sparse: the counters start near the limit, as after that many bytes of
// writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "format/WavHeader.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

#ifndef _WIN32
#include "standin/faults.h"
#endif

namespace {

constexpr AudioFormat kCd{2, 16, 44100, WAVE_FORMAT_PCM};
constexpr LONGLONG kSecond = 176400;
// Frames of one byte: every data size is a whole number of frames, the limits to the byte.
constexpr AudioFormat kMono8{1, 8, 8000, WAVE_FORMAT_PCM, 1};
// The last whole 4-byte frame a plain RF64-ready file describes: 4,294,967,222 (the pad byte of
// odd data counted) rounded down.
constexpr LONGLONG kPlainLimit = 4'294'967'220;

// The header of an RF64-ready file as a reader sees it, from its first 80 bytes and the
// file's size, checked field by field against the layout; `problem` names the first fault.
struct LargeHeader {
    std::string form, firstChunk, problem;
    DWORD riff32 = 0, data32 = 0;
    ULONGLONG riff64 = 0, data64 = 0, samples64 = 0;
    ULONGLONG present = 0; // data bytes behind the header
    // What a reader takes as the data size: the 32-bit field of a RIFF file, and of an RF64
    // file the ds64 value (the 32-bit field counts too when it is not 0xFFFFFFFF).
    ULONGLONG lowestClaim = 0, highestClaim = 0;

    static LargeHeader Read(const std::string &path, WORD blockAlign)
    {
        LargeHeader h;
        const std::vector<BYTE> b = ReadFileBytesAt(path, 0, 80);
        if (b.size() < 80) {
            h.problem = "shorter than 80 bytes";
            return h;
        }
        h.present = std::filesystem::file_size(path) - 80;
        auto u32 = [&](size_t at) { return static_cast<DWORD>(LittleEndianAt(b, at, 4)); };
        auto u64 = [&](size_t at) { return LittleEndianAt(b, at, 8); };
        auto tag = [&](size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); };
        h.form = tag(0);
        h.firstChunk = tag(12);
        h.riff32 = u32(4);
        h.data32 = u32(76);
        h.riff64 = u64(20);
        h.data64 = u64(28);
        h.samples64 = u64(36);
        if (tag(8) != "WAVE" || u32(16) != 28 || tag(48) != "fmt " || u32(52) != 16 || tag(72) != "data")
            h.problem = "the chunks are not in place";
        else if (h.form == "RIFF") {
            h.lowestClaim = h.highestClaim = h.data32;
            if (h.firstChunk != "JUNK" && h.firstChunk != "ds64")
                h.problem = "an unknown first chunk";
            else if (h.riff32 != h.data32 + (h.data32 & 1) + 72) // data, pad byte of odd data, header
                h.problem = "the RIFF size does not match the data size";
        } else if (h.form == "RF64") {
            h.lowestClaim = h.highestClaim = h.data64;
            if (h.data32 != 0xFFFFFFFF) {
                h.lowestClaim = std::min<ULONGLONG>(h.data32, h.data64);
                h.highestClaim = std::max<ULONGLONG>(h.data32, h.data64);
            }
            if (h.firstChunk != "ds64")
                h.problem = "RF64 without ds64";
            else if (h.riff32 != 0xFFFFFFFF)
                h.problem = "RF64 with a 32-bit RIFF size";
            else if (h.riff64 != h.data64 + (h.data64 & 1) + 72)
                h.problem = "the 64-bit RIFF size does not match the data size";
            else if (h.samples64 != h.data64 / blockAlign)
                h.problem = "the sample count does not match the data size";
        } else {
            h.problem = "neither RIFF nor RF64";
        }
        if (h.problem.empty() && h.highestClaim > h.present)
            h.problem = "more data described than present";
        return h;
    }
};

// One output of the core into `path`, fed with the stream's bytes.
struct LargeOutput {
    explicit LargeOutput(std::string path) : path(std::move(path)) {}

    HRESULT Open(LONG mode, const AudioFormat &format = kCd)
    {
        core.SetFormat(format);
        EXPECT_EQ(core.SetLargeFileMode(mode), S_OK);
        EXPECT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
        EXPECT_EQ(core.ComputeRange(), S_OK);
        return core.OpenOutput();
    }
    // Starts the counters at `written` bytes, as after that many bytes of writes.
    void StartAt(LONGLONG written)
    {
        CoreTestAccess::StartCountersAt(core, written, written);
        fed = written;
    }
    HRESULT Feed(LONG count)
    {
        const std::vector<BYTE> data = StreamBytes(fed, static_cast<size_t>(count));
        const HRESULT hr = core.Write(data.data(), count);
        fed = core.StreamPosition();
        return hr;
    }

    const std::string path;
    CWavWriterCore core;
    LONGLONG fed = 0;
};

class LargeFileTest : public testing::Test {
protected:
    TempDir dir;
    LargeOutput out{dir.File("large.wav")};
    const std::string &path = out.path;
    CWavWriterCore &core = out.core;
    LONGLONG &fed = out.fed;

    HRESULT Open(LONG mode, const AudioFormat &format = kCd) { return out.Open(mode, format); }
    void StartAt(LONGLONG written) { out.StartAt(written); }
    HRESULT Feed(LONG count) { return out.Feed(count); }
};

// Below the limit the file is a plain RIFF/WAVE with a zeroed JUNK chunk and the data at 80.
TEST_F(LargeFileTest, ASmallFileIsAPlainWavWithAJunkChunk)
{
    ASSERT_EQ(Open(1), S_OK);
    ASSERT_EQ(Feed(kSecond + 1000), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    const std::vector<BYTE> bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 80u + kSecond + 1000);
    const LargeHeader h = LargeHeader::Read(path, 4);
    EXPECT_EQ(h.problem, "");
    EXPECT_EQ(h.form, "RIFF");
    EXPECT_EQ(h.firstChunk, "JUNK");
    EXPECT_EQ(h.data32, kSecond + 1000);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 20, bytes.begin() + 48), std::vector<BYTE>(28, 0));
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 80, bytes.end()), StreamBytes(0, kSecond + 1000));
}

// The mode is read when an output opens: a change reaches the next file, not the open one.
TEST_F(LargeFileTest, TheModeTakesEffectAtTheNextOutput)
{
    ASSERT_EQ(Open(0), S_OK);
    ASSERT_EQ(core.SetLargeFileMode(1), S_OK);
    ASSERT_EQ(Feed(400), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 400);

    ASSERT_EQ(core.OpenOutput(), S_OK);
    ASSERT_EQ(core.SetLargeFileMode(0), S_OK);
    fed = 0;
    ASSERT_EQ(Feed(400), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(std::filesystem::file_size(path), 80u + 400);
    EXPECT_EQ(LargeHeader::Read(path, 4).problem, "");
}

TEST(LargeFileMode, OnlyModesZeroAndOneAreTaken)
{
    CWavWriterCore core;
    EXPECT_EQ(core.LargeFileMode(), 0) << "the default";
    for (LONG mode : std::vector<LONG>{1, 0, 1}) {
        EXPECT_EQ(core.SetLargeFileMode(mode), S_OK);
        EXPECT_EQ(core.LargeFileMode(), mode);
    }
    for (LONG refused : std::vector<LONG>{2, -1, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
        EXPECT_EQ(core.SetLargeFileMode(refused), E_INVALIDARG) << refused;
        EXPECT_EQ(core.LargeFileMode(), 1) << "a refused mode changes nothing";
    }
}

struct SizeRow {
    const char *name;
    LONGLONG before; // data bytes already written
    LONG feed;
    const char *form;
};

std::ostream &operator<<(std::ostream &out, const SizeRow &row) { return out << row.name; }

// The file is RF64 exactly when its data passes the 32-bit sizes of its layout, and past them
// the writer goes on (mode 0 stops at 4,294,967,256 bytes of such frames).
const SizeRow kSizes[] = {
    {"UpToTheLastPlainFrame", kPlainLimit - 400, 400, "RIFF"},
    {"OneFramePastIt", kPlainLimit - 400, 404, "RF64"},
    {"PastTheCanonicalLimit", 4'294'967'256 - 400, 800, "RF64"},
    {"PastFourGibibytes", 0x100000000LL, 400, "RF64"},
    {"PastEightGibibytes", 0x200000000LL + 12, 4000, "RF64"},
};

class LargeFileSizes : public LargeFileTest, public testing::WithParamInterface<SizeRow> {};

TEST_P(LargeFileSizes, TheFinishedHeaderDescribesEveryByte)
{
    const SizeRow &row = GetParam();
    ASSERT_EQ(Open(1), S_OK);
    StartAt(row.before);
    ASSERT_EQ(Feed(row.feed), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    const LONGLONG total = row.before + row.feed;
    const LargeHeader h = LargeHeader::Read(path, 4);
    EXPECT_EQ(h.problem, "");
    EXPECT_EQ(h.form, row.form);
    EXPECT_EQ(h.present, static_cast<ULONGLONG>(total));
    EXPECT_EQ(h.lowestClaim, static_cast<ULONGLONG>(total));
    EXPECT_EQ(h.highestClaim, static_cast<ULONGLONG>(total));
    if (h.form == "RF64") {
        EXPECT_EQ(h.data32, 0xFFFFFFFFu);
        EXPECT_EQ(h.samples64, static_cast<ULONGLONG>(total / 4));
    } else {
        EXPECT_EQ(h.riff32, static_cast<DWORD>(total + 72));
    }
    EXPECT_EQ(ReadFileBytesAt(path, 80u + row.before, static_cast<size_t>(row.feed) + 16), StreamBytes(row.before, row.feed))
        << "the data lies behind the 80 bytes, nothing after it";
}

INSTANTIATE_TEST_SUITE_P(Core, LargeFileSizes, testing::ValuesIn(kSizes), testing::PrintToStringParamName());

// While the file grows across the limit, the header in the file follows it second by second;
// each state read in between is valid.
TEST_F(LargeFileTest, TheUpdatesCarryTheFileAcrossTheLimit)
{
    ASSERT_EQ(Open(1), S_OK);
    StartAt(kPlainLimit - 2 * kSecond);
    std::vector<std::string> forms;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Feed(static_cast<LONG>(kSecond)), S_OK);
        const LargeHeader h = LargeHeader::Read(path, 4);
        EXPECT_EQ(h.problem, "") << "after update " << i;
        EXPECT_EQ(h.highestClaim, h.present) << "after update " << i;
        forms.push_back(h.form);
    }
    EXPECT_EQ(forms, (std::vector<std::string>{"RIFF", "RIFF", "RF64", "RF64", "RF64"}));
}

// A second file of the same writer starts afresh: its header follows its own data from its
// first second on, and it is a plain WAV file up to its own limit and RF64 past it, as the
// first file was.
TEST_F(LargeFileTest, ASecondFileCrossesTheLimitAfresh)
{
    core.SetFormat(kCd);
    ASSERT_EQ(core.SetLargeFileMode(1), S_OK);
    for (const std::string &name : {dir.File("first.wav"), dir.File("second.wav")}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(core.SetFileName(Widen(name).c_str()), S_OK);
        ASSERT_EQ(core.ComputeRange(), S_OK);
        ASSERT_EQ(core.OpenOutput(), S_OK);
        StartAt(kPlainLimit - kSecond);
        ASSERT_EQ(Feed(static_cast<LONG>(kSecond)), S_OK);
        const LargeHeader plain = LargeHeader::Read(name, 4);
        EXPECT_EQ(plain.problem, "");
        EXPECT_EQ(plain.form, "RIFF");
        EXPECT_EQ(plain.highestClaim, static_cast<ULONGLONG>(kPlainLimit)) << "the header follows the data";

        ASSERT_EQ(Feed(static_cast<LONG>(kSecond)), S_OK);
        const LargeHeader crossed = LargeHeader::Read(name, 4);
        EXPECT_EQ(crossed.problem, "");
        EXPECT_EQ(crossed.form, "RF64");
        EXPECT_EQ(crossed.firstChunk, "ds64");
        EXPECT_EQ(crossed.lowestClaim, static_cast<ULONGLONG>(kPlainLimit + kSecond));

        ASSERT_EQ(core.Finish(), S_OK);
        const LargeHeader finished = LargeHeader::Read(name, 4);
        EXPECT_EQ(finished.problem, "");
        EXPECT_EQ(finished.form, "RF64");
        EXPECT_EQ(finished.data32, 0xFFFFFFFFu);
        EXPECT_EQ(finished.data64, static_cast<ULONGLONG>(kPlainLimit + kSecond));
        EXPECT_EQ(finished.present, finished.data64);
    }
}

// The form and the data size that the header of a file of either mode describes, as a reader
// sees them, and the bytes behind the header (the data, and the pad byte of odd data);
// `problem` names the first fault.
struct DataHeader {
    std::string form, problem;
    ULONGLONG data = 0, present = 0;

    static DataHeader Read(const std::string &path, LONG mode)
    {
        DataHeader d;
        if (mode == 1) {
            const LargeHeader h = LargeHeader::Read(path, 1);
            d.form = h.form;
            d.problem = h.problem;
            d.data = h.highestClaim;
            d.present = h.present;
            if (d.problem.empty() && h.lowestClaim != h.highestClaim)
                d.problem = "two data sizes";
            return d;
        }
        const TestWav wav = TestWav::Parse(ReadFileBytesAt(path, 0, 44));
        d.form = wav.complete ? "RIFF" : "";
        d.data = wav.dataSize;
        d.present = std::filesystem::file_size(path) - 44;
        if (!wav.complete)
            d.problem = "the chunks are not in place";
        else if (ULONGLONG{wav.riffSize} != d.data + (d.data & 1) + 36)
            d.problem = "the RIFF size does not match the data size";
        else if (d.data > d.present)
            d.problem = "more data described than present";
        return d;
    }
};

const HRESULT kTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);

struct EdgeRow {
    const char *name;
    LONG mode;
    LONGLONG taken; // the data bytes the file holds after a Write of the 100 before them
    LONG beyond;    // bytes of that Write past them, which the file refuses
    const char *form;
};

std::ostream &operator<<(std::ostream &out, const EdgeRow &row) { return out << row.name; }

const EdgeRow kEdges[] = {
    // Mode 0: 4,294,967,258 bytes (RIFF size 0xFFFFFFFE) and not one more: the next byte would
    // be odd, and its pad byte would take the RIFF size past 32 bits.
    {"Mode0UpToTheLastByte", 0, 4'294'967'258, 0, "RIFF"},
    {"Mode0NotOneByteMore", 0, 4'294'967'258, 1, "RIFF"},
    // Mode 1: a plain WAV file up to 4,294,967,222 bytes (RIFF size 0xFFFFFFFE), RF64 from the
    // next byte on (with its pad byte, RIFF size 0x1_0000_0000).
    {"Mode1UpToTheLastPlainByte", 1, 4'294'967'222, 0, "RIFF"},
    {"Mode1Rf64FromTheNextByte", 1, 4'294'967'223, 0, "RF64"},
    // Files whose data, behind the header, ends at an offset whose low 32 bits are all ones, as
    // a failed seek and an unknown size are reported: 0xFFFFFFFF and 0x1FFFFFFFF (the data is
    // odd, so the file ends one pad byte later).
    {"Mode0DataEndingAtOffset0xFFFFFFFF", 0, 0xFFFFFFFFLL - 44, 0, "RIFF"},
    {"Mode1DataEndingAtOffset0xFFFFFFFF", 1, 0xFFFFFFFFLL - 80, 0, "RIFF"},
    {"Mode1DataEndingAtOffset0x1FFFFFFFF", 1, 0x1FFFFFFFFLL - 80, 0, "RF64"},
};

class LargeFileEdges : public LargeFileTest, public testing::WithParamInterface<EdgeRow> {};

// Frames of one byte: the header, brought up to date behind the Write and final after the
// finish, describes every byte taken, and the file holds nothing more but the pad byte of odd
// data.
TEST_P(LargeFileEdges, TheHeaderDescribesTheFileToTheByte)
{
    const EdgeRow &row = GetParam();
    ASSERT_EQ(Open(row.mode, kMono8), S_OK);
    StartAt(row.taken - 100);
    EXPECT_EQ(Feed(100 + row.beyond), row.beyond ? kTooLarge : S_OK);
    EXPECT_EQ(core.BytesWritten(), row.taken);
    const DataHeader updated = DataHeader::Read(path, row.mode);
    EXPECT_EQ(updated.problem, "");
    EXPECT_EQ(updated.form, row.form);
    EXPECT_EQ(updated.data, static_cast<ULONGLONG>(row.taken));

    ASSERT_EQ(core.Finish(), S_OK);
    const DataHeader finished = DataHeader::Read(path, row.mode);
    EXPECT_EQ(finished.problem, "");
    EXPECT_EQ(finished.form, row.form);
    EXPECT_EQ(finished.data, static_cast<ULONGLONG>(row.taken));
    EXPECT_EQ(finished.present, static_cast<ULONGLONG>(row.taken + (row.taken & 1)));
    const LONGLONG header = row.mode == 1 ? 80 : 44;
    std::vector<BYTE> tail = StreamBytes(row.taken - 100, 100);
    if (row.taken & 1)
        tail.push_back(0); // the pad byte
    EXPECT_EQ(ReadFileBytesAt(path, static_cast<std::uint64_t>(header + row.taken - 100), 200), tail);
}

INSTANTIATE_TEST_SUITE_P(Core, LargeFileEdges, testing::ValuesIn(kEdges), testing::PrintToStringParamName());

#ifndef _WIN32
struct SwitchFault {
    const char *name;
    standin::Call call;
    DWORD partial;
};

std::ostream &operator<<(std::ostream &out, const SwitchFault &row) { return out << row.name; }

const SwitchFault kSwitchFaults[] = {
    {"WriteFile", standin::Call::WriteFile, 0},
    // 12 bytes through: the ds64 body's write stops inside the data size; the shorter writes
    // (the ids and sizes, all in the file's first sector, over bytes it already holds) reach
    // the file whole before the failure, as such a write does on a disk.
    {"WriteFileCutShort", standin::Call::WriteFile, 12},
};

class SwitchFaults : public testing::TestWithParam<SwitchFault> {
protected:
    ~SwitchFaults() override { standin::ClearFaults(); }
};

constexpr LONGLONG kSwitchStart = kPlainLimit - kSecond - kSecond / 2;

// An output whose header describes kPlainLimit - kSecond / 2 bytes: the next second of data
// carries it past the limit.
void PrepareBeforeTheSwitch(LargeOutput &out)
{
    ASSERT_EQ(out.Open(1), S_OK);
    out.StartAt(kSwitchStart);
    ASSERT_EQ(out.Feed(static_cast<LONG>(kSecond)), S_OK);
}

// Each call of the Write that crosses the limit fails in turn (the data's own write among
// them): the file left is valid, describes at least what its last update described and no
// more than it holds, and the next update and the finish still make it the exact RF64 file.
TEST_P(SwitchFaults, EveryStateOfTheSwitchIsAValidFile)
{
    const SwitchFault &row = GetParam();
    TempDir dir;
    const LONGLONG described = kSwitchStart + kSecond;
    int calls = 0;
    {
        standin::ClearFaults();
        LargeOutput clean(dir.File("clean.wav"));
        PrepareBeforeTheSwitch(clean);
        const int before = standin::CallCount(row.call);
        ASSERT_EQ(clean.Feed(static_cast<LONG>(kSecond)), S_OK);
        calls = standin::CallCount(row.call) - before;
        ASSERT_EQ(LargeHeader::Read(clean.path, 4).form, "RF64");
        ASSERT_EQ(clean.core.Finish(), S_OK);
    }
    std::filesystem::remove(dir.File("clean.wav"));
    ASSERT_GE(calls, 5) << "the data and the steps to RF64";

    for (int nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE("failing call " + std::to_string(nth) + " of " + std::to_string(calls));
        LargeOutput out(dir.File("fault.wav"));
        standin::ClearFaults();
        PrepareBeforeTheSwitch(out);
        standin::FailNthCall(row.call, standin::CallCount(row.call) + nth, ERROR_IO_DEVICE, row.partial);
        out.Feed(static_cast<LONG>(kSecond));
        standin::ClearFaults();
        const LargeHeader left = LargeHeader::Read(out.path, 4);
        EXPECT_EQ(left.problem, "") << left.form << " " << left.firstChunk;
        EXPECT_GE(left.lowestClaim, static_cast<ULONGLONG>(described));

        ASSERT_EQ(out.Feed(static_cast<LONG>(kSecond)), S_OK);
        ASSERT_EQ(out.core.Finish(), S_OK);
        const LargeHeader finished = LargeHeader::Read(out.path, 4);
        EXPECT_EQ(finished.problem, "");
        EXPECT_EQ(finished.form, "RF64");
        EXPECT_EQ(finished.data32, 0xFFFFFFFFu);
        EXPECT_EQ(finished.data64, finished.present);
        EXPECT_EQ(finished.data64, static_cast<ULONGLONG>(out.fed));
        std::filesystem::remove(out.path);
    }
}

INSTANTIATE_TEST_SUITE_P(Core, SwitchFaults, testing::ValuesIn(kSwitchFaults), testing::PrintToStringParamName());
#endif

} // namespace
