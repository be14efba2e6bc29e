// What a power cut can leave of a file the writer writes in flush mode 1 ("durable"): the
// stand-in logs every write and flush the writer makes; the test rebuilds from the log every
// file the device could hold after a cut, and each must be a valid WAV (or RF64) file whose
// header claims no byte the device lacks.
//
// The device's model: a flush that completed made everything written before it durable. Of
// the writes since, the device holds any version each 512-byte sector had in between, each
// sector apart from the others. The states rebuilt, for each stretch between two flushes:
// every moment of it with all its writes up to then on the device (sectors written in order),
// and every such moment with any one sector written meanwhile still as it was at the stretch's
// start. The same check finds such a file in flush mode 0, and in flush mode 1 when the flush
// before a header update is left out of the log. Native only: the log is the stand-in's.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "standin/file_log.h"

#include "format/WavHeader.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

namespace {

using standin::FileEvent;

constexpr LONGLONG kSector = 512;

// A file as the device may hold it: the bytes of the sectors written (-1 where a byte of a
// sector was never written), and its size.
struct DiskImage {
    std::map<LONGLONG, std::array<short, kSector>> sectors;
    LONGLONG size = 0;

    int At(LONGLONG offset) const
    {
        const auto found = sectors.find(offset / kSector);
        return found == sectors.end() ? -1 : found->second[static_cast<size_t>(offset % kSector)];
    }
};

// A write, split at the sectors' borders.
struct Piece {
    LONGLONG sector;
    LONGLONG offset; // in the file
    std::vector<BYTE> bytes;
};

void Apply(DiskImage &image, const Piece &piece)
{
    auto found = image.sectors.find(piece.sector);
    if (found == image.sectors.end()) {
        std::array<short, kSector> unwritten;
        unwritten.fill(-1);
        found = image.sectors.emplace(piece.sector, unwritten).first;
    }
    for (size_t i = 0; i < piece.bytes.size(); ++i)
        found->second[static_cast<size_t>((piece.offset + static_cast<LONGLONG>(i)) % kSector)] = piece.bytes[i];
    image.size = std::max(image.size, piece.offset + static_cast<LONGLONG>(piece.bytes.size()));
}

std::vector<Piece> PiecesOf(const FileEvent &write)
{
    std::vector<Piece> pieces;
    size_t done = 0;
    while (done < write.bytes.size()) {
        const LONGLONG at = write.offset + static_cast<LONGLONG>(done);
        const size_t room = static_cast<size_t>(kSector - at % kSector);
        const size_t take = std::min(room, write.bytes.size() - done);
        pieces.push_back({at / kSector, at, std::vector<BYTE>(write.bytes.begin() + done, write.bytes.begin() + done + take)});
        done += take;
    }
    return pieces;
}

// What the file of a run must be whatever its state: the data offset, the block align, the
// "fmt " chunk of the finished file, and the data bytes taken as present without a write (the
// counters started behind them).
struct Expected {
    LONGLONG dataOffset;
    WORD blockAlign;
    std::vector<BYTE> fmtChunk;
    LONGLONG assumedData;
};

// The first fault of a state, or "" when it is a valid WAV or RF64 file that claims no byte
// the device lacks.
std::string ProblemOf(const DiskImage &image, const Expected &expected)
{
    if (image.size == 0)
        return ""; // the empty file the writer creates before its placeholder header
    std::vector<BYTE> head;
    for (LONGLONG at = 0; at < expected.dataOffset; ++at) {
        const int byte = image.At(at);
        if (byte < 0)
            return "header byte " + std::to_string(at) + " missing";
        head.push_back(static_cast<BYTE>(byte));
    }
    auto u32 = [&](size_t at) { return static_cast<DWORD>(LittleEndianAt(head, at, 4)); };
    auto u64 = [&](size_t at) { return LittleEndianAt(head, at, 8); };
    auto tag = [&](size_t at) { return std::string(head.begin() + at, head.begin() + at + 4); };
    const std::string form = tag(0);
    if ((form != "RIFF" && form != "RF64") || tag(8) != "WAVE")
        return "neither RIFF nor RF64";
    bool ds64 = false, fact = false;
    ULONGLONG riff64 = 0, data64 = 0, frames64 = 0;
    DWORD factCount = 0, data32 = 0;
    size_t at = 12;
    for (;;) {
        if (at + 8 > head.size())
            return "no data chunk where the header ends";
        const std::string id = tag(at);
        const DWORD size = u32(at + 4);
        if (id == "data") {
            data32 = size;
            at += 8;
            break;
        }
        if (at + 8 + size > head.size())
            return "a chunk past the header";
        if (id == "ds64") {
            ds64 = true;
            riff64 = u64(at + 8);
            data64 = u64(at + 16);
            frames64 = u64(at + 24);
        } else if (id == "fact") {
            fact = true;
            factCount = u32(at + 8);
        } else if (id == "fmt ") {
            if (std::vector<BYTE>(head.begin() + at, head.begin() + at + 8 + size) != expected.fmtChunk)
                return "another fmt chunk";
        } else if (id != "JUNK") {
            return "an unknown chunk " + id;
        }
        at += 8 + size;
    }
    if (static_cast<LONGLONG>(at) != expected.dataOffset)
        return "the data at another offset";
    const ULONGLONG header = static_cast<ULONGLONG>(expected.dataOffset);
    // What a reader takes as the data size: the 32-bit field of a RIFF file; of an RF64 file
    // the ds64 value, and the 32-bit field too while it is not 0xFFFFFFFF.
    std::vector<ULONGLONG> claims;
    if (form == "RIFF") {
        claims.push_back(data32);
        if (u32(4) != data32 + (data32 & 1) + header - 8)
            return "the RIFF size does not match the data size";
    } else {
        if (!ds64)
            return "RF64 without ds64";
        if (u32(4) != 0xFFFFFFFF)
            return "RF64 with a 32-bit RIFF size";
        if (riff64 != data64 + (data64 & 1) + header - 8)
            return "the 64-bit RIFF size does not match the data size";
        if (frames64 != data64 / expected.blockAlign)
            return "the ds64 sample count does not match the data size";
        claims.push_back(data64);
        if (data32 != 0xFFFFFFFF)
            claims.push_back(data32);
    }
    for (const ULONGLONG claim : claims) {
        const ULONGLONG padded = claim + (claim & 1);
        if (header + padded > static_cast<ULONGLONG>(image.size))
            return "claims " + std::to_string(claim) + " data bytes of a file of " + std::to_string(image.size);
        for (ULONGLONG i = static_cast<ULONGLONG>(expected.assumedData); i < padded; ++i) {
            const int byte = image.At(static_cast<LONGLONG>(header + i));
            if (byte < 0)
                return "claims data byte " + std::to_string(i) + ", which the device lacks";
            if (i < claim && byte != StreamByte(static_cast<LONGLONG>(i)))
                return "data byte " + std::to_string(i) + " is not the stream's";
        }
        if (fact && factCount != 0xFFFFFFFF && factCount > claim / expected.blockAlign)
            return "the fact chunk counts more frames than the data holds";
    }
    if (fact && factCount == 0xFFFFFFFF && form != "RF64")
        return "a fact count of 0xFFFFFFFF outside RF64";
    return "";
}

// Every state the log's file may be left in after a power cut (see the top of the file), each
// checked: the first problem found with its place in the log, or "".
std::string FirstBadState(const std::vector<FileEvent> &log, const Expected &expected, int *states)
{
    DiskImage durable;
    size_t next = 0;
    *states = 0;
    while (next <= log.size()) {
        // The stretch up to the next flush (or the end of the log).
        std::vector<Piece> pieces;
        size_t end = next;
        for (; end < log.size() && log[end].kind != FileEvent::Kind::Flush; ++end) {
            if (log[end].kind == FileEvent::Kind::Write) {
                for (Piece &piece : PiecesOf(log[end]))
                    pieces.push_back(std::move(piece));
            } else {
                // The writer cuts the file only at a finish after a failure; no run here has one.
                return "a cut of the file at event " + std::to_string(end);
            }
        }
        for (size_t moment = 0; moment <= pieces.size(); ++moment) {
            std::set<LONGLONG> written;
            DiskImage image = durable;
            for (size_t p = 0; p < moment; ++p) {
                Apply(image, pieces[p]);
                written.insert(pieces[p].sector);
            }
            std::vector<DiskImage> variants{image};
            for (const LONGLONG sector : written) {
                DiskImage older = durable;
                for (size_t p = 0; p < moment; ++p) {
                    if (pieces[p].sector != sector)
                        Apply(older, pieces[p]);
                }
                variants.push_back(std::move(older));
            }
            for (const DiskImage &variant : variants) {
                ++*states;
                const std::string problem = ProblemOf(variant, expected);
                if (!problem.empty())
                    return problem + " (after " + std::to_string(moment) + " of the " + std::to_string(pieces.size()) +
                           " pieces behind log event " + std::to_string(next) + ")";
            }
        }
        for (const Piece &piece : pieces)
            Apply(durable, piece);
        next = end + 1;
    }
    return "";
}

struct CutRow {
    const char *name;
    AudioFormat format;
    LONG headerLayout, largeFileMode;
    LONGLONG startAt; // data bytes the counters start at (0, or near the RF64 switch)
    LONGLONG bytes;   // data bytes fed
    LONG buffer;
};

std::ostream &operator<<(std::ostream &out, const CutRow &row) { return out << row.name; }

// The plain RF64-ready limits of header layout 1: float mono's header is 94 bytes (data + pad
// + 86 within 32 bits, so 4,294,967,208 bytes in frames of 4); 24-bit mono's extensible one is
// 116 bytes (data + pad + 108 within 32 bits: 4,294,967,184 in frames of 3). The runs start
// about two seconds below them.
constexpr AudioFormat kPcm8Mono{1, 8, 8000, WAVE_FORMAT_PCM, 1, false, 0, 8};
constexpr AudioFormat kFloatMono{1, 32, 4000, WAVE_FORMAT_IEEE_FLOAT, 4, false, 0, 32};
constexpr AudioFormat kPcm24Mono{1, 24, 2000, WAVE_FORMAT_PCM, 3, false, 0, 24};

// Buffers of an odd number of odd frames: the data is of odd length at some updates and at
// the finish, so the pad byte is written, and must reach the device, before a header counts it.
const CutRow kCuts[] = {
    {"CanonicalOddFrames", kPcm8Mono, 0, 0, 0, 22'661, 1333},
    {"StreamLayoutFloatWithFact", kFloatMono, 1, 0, 0, 40'000, 2000},
    {"StreamLayoutExtensibleOddReadyForRf64", kPcm24Mono, 1, 1, 0, 14'985, 999},
    {"StreamLayoutFloatAcrossTheRf64Switch", kFloatMono, 1, 1, 4'294'967'208 - 2 * 16'000, 64'000, 2000},
    {"StreamLayoutOddFramesAcrossTheRf64Switch", kPcm24Mono, 1, 1, 4'294'967'184 - 2 * 6'000 + 9, 24'975, 999},
};

// One output of the core in the row's layout and the given flush mode, fed the stream and
// finished, with every write and flush it made.
std::vector<FileEvent> LoggedRun(const CutRow &row, LONG flushMode, const std::string &path)
{
    CWavWriterCore core;
    core.SetFormat(row.format);
    EXPECT_EQ(core.SetHeaderLayout(row.headerLayout), S_OK);
    EXPECT_EQ(core.SetLargeFileMode(row.largeFileMode), S_OK);
    EXPECT_EQ(core.SetFlushMode(flushMode), S_OK);
    EXPECT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
    EXPECT_EQ(core.ComputeRange(), S_OK);
    standin::StartFileLog();
    EXPECT_EQ(core.OpenOutput(), S_OK);
    CoreTestAccess::StartCountersAt(core, row.startAt, row.startAt);
    for (LONGLONG fed = 0; fed < row.bytes; fed += row.buffer) {
        const LONG length = static_cast<LONG>(std::min<LONGLONG>(row.buffer, row.bytes - fed));
        const std::vector<BYTE> data = StreamBytes(row.startAt + fed, static_cast<size_t>(length));
        EXPECT_EQ(core.Write(data.data(), length), S_OK);
    }
    EXPECT_EQ(core.Finish(), S_OK);
    return standin::StopFileLog();
}

Expected ExpectedOf(const CutRow &row, const std::string &path)
{
    const WavFileLayout layout = PlanWavFile(row.format, row.headerLayout, row.largeFileMode);
    const std::vector<BYTE> head = ReadFileBytesAt(path, 0, layout.headerBytes);
    const size_t fmt = layout.rf64Ready ? 48 : 12;
    return {layout.headerBytes, WavBlockAlign(row.format),
            std::vector<BYTE>(head.begin() + fmt, head.begin() + fmt + 8 + layout.fmtBytes), row.startAt};
}

class PowerCutTest : public testing::TestWithParam<CutRow> {};

TEST_P(PowerCutTest, EveryStateADurableWriterLeavesIsAValidFile)
{
    const CutRow &row = GetParam();
    TempDir dir;
    const std::string path = dir.File("durable.wav");
    const std::vector<FileEvent> log = LoggedRun(row, ZELVO_FLUSH_DURABLE, path);
    ASSERT_FALSE(log.empty());
    for (const FileEvent &event : log)
        ASSERT_EQ(event.file, log.front().file) << "one file, one handle";
    ASSERT_EQ(log.back().kind, FileEvent::Kind::Flush) << "the finish ends with everything on the device";
    if (row.startAt > 0) {
        const WavFileLayout layout = PlanWavFile(row.format, row.headerLayout, row.largeFileMode);
        ASSERT_FALSE(IsRf64(layout, row.startAt));
        ASSERT_TRUE(IsRf64(layout, row.startAt + row.bytes));
        EXPECT_EQ(ReadFileBytesAt(path, 0, 4), std::vector<BYTE>({'R', 'F', '6', '4'})) << "the run crossed the switch";
    }
    int states = 0;
    EXPECT_EQ(FirstBadState(log, ExpectedOf(row, path), &states), "");
    EXPECT_GT(states, 20);
}

INSTANTIATE_TEST_SUITE_P(Core, PowerCutTest, testing::ValuesIn(kCuts), testing::PrintToStringParamName());

// The same check on a run of flush mode 0 finds a state whose header claims data the device
// lacks: nothing orders the header's sector behind the data's.
TEST(PowerCut, FlushModeNoneCanLeaveAHeaderAheadOfItsData)
{
    const CutRow &row = kCuts[0];
    TempDir dir;
    const std::string path = dir.File("cached.wav");
    const std::vector<FileEvent> log = LoggedRun(row, ZELVO_FLUSH_NONE, path);
    for (const FileEvent &event : log)
        ASSERT_NE(event.kind, FileEvent::Kind::Flush) << "flush mode 0 flushes nothing";
    int states = 0;
    EXPECT_NE(FirstBadState(log, ExpectedOf(row, path), &states), "");
}

// And on a durable run whose flushes before the header updates are left out of the log: the
// header written with the data still in the cache can reach the device without it.
TEST(PowerCut, WithoutTheFlushBeforeEachHeaderUpdateAHeaderCanClaimMissingData)
{
    for (const CutRow &row : {kCuts[0], kCuts[3]}) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.File("unordered.wav");
        const std::vector<FileEvent> log = LoggedRun(row, ZELVO_FLUSH_DURABLE, path);
        const Expected expected = ExpectedOf(row, path);
        std::vector<FileEvent> unordered;
        int left = 0;
        for (size_t i = 0; i < log.size(); ++i) {
            const bool headerNext = i + 1 < log.size() && log[i + 1].kind == FileEvent::Kind::Write &&
                                    log[i + 1].offset < expected.dataOffset;
            if (log[i].kind == FileEvent::Kind::Flush && headerNext) {
                ++left;
                continue;
            }
            unordered.push_back(log[i]);
        }
        ASSERT_GE(left, 2) << "an update in the run and the finish";
        int states = 0;
        EXPECT_EQ(FirstBadState(log, expected, &states), "") << "the log as written is durable";
        EXPECT_NE(FirstBadState(unordered, expected, &states), "");
    }
}

} // namespace

#endif
