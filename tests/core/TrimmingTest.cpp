// The write path's trimming: the worked buffer sequences, and a byte-by-byte model of the
// range compared with Write over a sweep of ranges and buffer sequences, on both targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/CoreTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

namespace {

struct SequenceRow {
    const char *name;
    LONGLONG startByte, stopByte;
    std::vector<LONG> buffers;
    bool withTarget;
    std::vector<LONGLONG> positions; // streamPosition after each buffer
    std::vector<LONGLONG> written;   // bytesWritten after each buffer
    LONGLONG deliveredFrom;          // the delivered bytes are the stream's [from, from + written)
    int ends;                        // range ends reported
};

std::ostream &operator<<(std::ostream &out, const SequenceRow &row) { return out << row.name; }

const SequenceRow kSequences[] = {
    {"StartCrossedInTheThirdBuffer", 1000, 0, {400, 400, 400, 400}, true,
     {400, 800, 1200, 1600}, {0, 0, 200, 600}, 1000, 0},
    {"RangeInsideOneBuffer", 1000, 1100, {900, 400, 400}, true,
     {900, 1100, 1100}, {0, 100, 100}, 1000, 1},
    {"StopInTheFirstBuffer", 0, 100, {400, 400}, true,
     {100, 100}, {100, 100}, 0, 1},
    {"BufferEndingAtTheStopLeavesTheRangeOpen", 0, 800, {400, 400, 400, 400}, true,
     {400, 800, 800, 800}, {400, 800, 800, 800}, 0, 1},
    {"EmptyBuffersChangeNothing", 10, 0, {0, 5, 0, 10, 0}, true,
     {0, 5, 5, 15, 15}, {0, 0, 0, 5, 5}, 10, 0},
    {"NoTargetCountsOnlySkippedBytes", 1000, 0, {400, 400, 400, 400}, false,
     {400, 800, 800, 800}, {0, 0, 0, 0}, 1000, 0},
};

class SequenceTest : public testing::TestWithParam<SequenceRow> {};

TEST_P(SequenceTest, CountersAfterEachBuffer)
{
    const SequenceRow &row = GetParam();
    CRecordingSink sink;
    CWavWriterCore core;
    CRangeEndCounter counter(&sink);
    core.SetRangeEndHandler(&counter);
    if (row.withTarget) {
        ASSERT_EQ(core.SetSink(&sink), S_OK);
    }
    CoreTestAccess::SetRange(core, row.startByte, row.stopByte);

    LONGLONG fed = 0;
    for (size_t i = 0; i < row.buffers.size(); ++i) {
        const std::vector<BYTE> buffer = StreamBytes(fed, static_cast<size_t>(row.buffers[i]));
        EXPECT_EQ(core.Write(buffer.data(), row.buffers[i]), S_OK) << "buffer " << i;
        fed += row.buffers[i];
        EXPECT_EQ(core.StreamPosition(), row.positions[i]) << "buffer " << i;
        EXPECT_EQ(core.BytesWritten(), row.written[i]) << "buffer " << i;
    }
    EXPECT_EQ(sink.Bytes(), StreamBytes(row.deliveredFrom, static_cast<size_t>(row.written.back())));
    EXPECT_EQ(counter.ends, row.ends);
    EXPECT_EQ(sink.Closes(), row.ends);
    if (row.ends) {
        EXPECT_EQ(counter.closesAtEnd, 1) << "the output is finished before the end is reported";
    }
}

INSTANTIATE_TEST_SUITE_P(Write, SequenceTest, testing::ValuesIn(kSequences), testing::PrintToStringParamName());

// The range byte by byte: a byte of the stream belongs to it when it lies at or behind the
// start and before the stop (if any). A buffer that holds a byte at or behind the stop ends
// the range, and every buffer after that is dropped. The position counts the bytes consumed:
// a buffer wholly before the start, or a buffer that delivers, counts up to its end or up to
// the stop; one that has bytes in or after the range but delivers none leaves it alone.
class Model {
public:
    Model(LONGLONG startByte, LONGLONG stopByte) : startByte(startByte), stopByte(stopByte) {}

    void Take(LONGLONG from, LONG length)
    {
        if (ended)
            return;
        bool reachesRange = false, passesStop = false;
        LONGLONG consumedTo = from;
        size_t deliveredBefore = delivered.size();
        for (LONGLONG at = from; at < from + length; ++at) {
            const bool afterStart = at >= startByte;
            const bool beforeStop = stopByte <= 0 || at < stopByte;
            reachesRange = reachesRange || afterStart;
            passesStop = passesStop || !beforeStop;
            if (afterStart && beforeStop) {
                delivered.push_back(StreamByte(at));
                consumedTo = at + 1;
            } else if (beforeStop) {
                consumedTo = at + 1;
            }
        }
        ended = passesStop;
        if (!reachesRange || delivered.size() > deliveredBefore)
            position = consumedTo;
    }

    const LONGLONG startByte, stopByte;
    LONGLONG position = 0;
    bool ended = false;
    std::vector<BYTE> delivered;
};

struct SweepCase {
    LONGLONG startByte, stopByte;
    std::vector<LONG> buffers;
    bool toFile;
};

std::vector<SweepCase> Sweep()
{
    const LONGLONG starts[] = {-5, 0, 1, 7, 399, 400, 401, 1000};
    const LONGLONG stopsAfterStart[] = {0, 1, 100, 393, 1000}; // 0: no end
    const std::vector<LONG> sequences[] = {
        {400, 400, 400, 400, 400},
        {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610},
        {0, 399, 1, 401, 0, 1000},
        {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
        {1500, 1},
    };
    std::vector<SweepCase> cases;
    for (bool toFile : {false, true})
        for (LONGLONG start : starts)
            for (LONGLONG gap : stopsAfterStart)
                for (const std::vector<LONG> &buffers : sequences) {
                    const LONGLONG stop = gap ? (start > 0 ? start : 0) + gap : 0;
                    cases.push_back({start, stop, buffers, toFile});
                }
    return cases;
}

std::string Describe(const SweepCase &c)
{
    std::string text = std::string(c.toFile ? "file" : "sink") + " start " + std::to_string(c.startByte) + " stop " +
                       std::to_string(c.stopByte) + " buffers";
    for (LONG length : c.buffers)
        text += " " + std::to_string(length);
    return text;
}

TEST(WriteSweep, DeliversWhatTheModelDelivers)
{
    TempDir dir;
    int index = 0;
    for (const SweepCase &c : Sweep()) {
        SCOPED_TRACE(Describe(c));
        const std::string path = dir.File("sweep" + std::to_string(index++) + ".wav");
        CRecordingSink sink;
        CRangeEndCounter counter;
        CWavWriterCore core;
        core.SetRangeEndHandler(&counter);
        if (c.toFile) {
            ASSERT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
        } else {
            ASSERT_EQ(core.SetSink(&sink), S_OK);
        }
        ASSERT_FALSE(FAILED(core.OpenOutput()));
        CoreTestAccess::SetRange(core, c.startByte, c.stopByte);

        Model model(c.startByte, c.stopByte);
        LONGLONG fed = 0;
        for (LONG length : c.buffers) {
            const std::vector<BYTE> buffer = StreamBytes(fed, static_cast<size_t>(length));
            ASSERT_EQ(core.Write(buffer.data(), length), S_OK);
            model.Take(fed, length);
            fed += length;
            ASSERT_EQ(core.StreamPosition(), model.position) << "after " << fed << " bytes";
            ASSERT_EQ(core.BytesWritten(), static_cast<LONGLONG>(model.delivered.size())) << "after " << fed << " bytes";
        }
        EXPECT_EQ(counter.ends, model.ended ? 1 : 0);
        if (c.toFile) {
            EXPECT_EQ(core.Finish(), S_OK);
            if (model.delivered.empty()) {
                EXPECT_FALSE(FileExists(path));
            } else {
                const TestWav wav = TestWav::Read(path);
                EXPECT_TRUE(wav.SizesMatch());
                EXPECT_EQ(wav.data, model.delivered);
            }
        } else {
            EXPECT_EQ(sink.Bytes(), model.delivered);
            EXPECT_EQ(sink.Closes(), model.ended ? 1 : 0);
        }
    }
}

} // namespace
