// The command line's times: every accepted form, exact decimal arithmetic, and the texts that
// are refused; then their resolution at a rate into the times the writer is given.
#include <gtest/gtest.h>

#include <string>

#include "tests/tool/ToolPrinters.h"
#include "tool/TimeArgument.h"
#include "tool/TimeRange.h"

namespace {

using Unit = TimeArgument::Unit;

struct Accepted {
    const char *text;
    Unit unit;
    std::int64_t value;
};

void PrintTo(const Accepted &row, std::ostream *out)
{
    *out << '"' << row.text << "\" as ";
    PrintTo(TimeArgument{row.unit, row.value}, out);
}

class AcceptedTime : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedTime, ParsesToExactUnits)
{
    TimeArgument time;
    std::string error;
    ASSERT_TRUE(ParseTimeArgument(GetParam().text, &time, &error)) << error;
    EXPECT_EQ(time.unit, GetParam().unit);
    EXPECT_EQ(time.value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Forms, AcceptedTime,
                         testing::Values(Accepted{"0", Unit::Time, 0}, Accepted{"1.5", Unit::Time, 15'000'000},
                                         // 0.1 has no exact binary form; decimal parsing gives 1,000,000.
                                         Accepted{"0.1", Unit::Time, 1'000'000}, Accepted{".5", Unit::Time, 5'000'000},
                                         Accepted{"90", Unit::Time, 900'000'000},
                                         Accepted{"0.0000001", Unit::Time, 1},
                                         // Below 100 ns is dropped, not rounded.
                                         Accepted{"0.00000019", Unit::Time, 1},
                                         Accepted{"1:30", Unit::Time, 900'000'000},
                                         Accepted{"90:00", Unit::Time, 54'000'000'000},
                                         Accepted{"1:02:03.25", Unit::Time, 37'232'500'000},
                                         Accepted{"0:00:00.001", Unit::Time, 10'000},
                                         Accepted{"100:59:59.9999999", Unit::Time, 3'635'999'999'999},
                                         Accepted{"44100s", Unit::Frames, 44100}, Accepted{"0s", Unit::Frames, 0},
                                         Accepted{"9223372036854775807s", Unit::Frames, 9'223'372'036'854'775'807}));

class RefusedTime : public testing::TestWithParam<const char *> {};

TEST_P(RefusedTime, IsAnErrorWithASentence)
{
    TimeArgument time{Unit::Frames, 77};
    std::string error;
    EXPECT_FALSE(ParseTimeArgument(GetParam(), &time, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(time, (TimeArgument{Unit::Frames, 77})) << "a refused text leaves the time alone";
}

INSTANTIATE_TEST_SUITE_P(Texts, RefusedTime,
                         testing::Values("", "-1", "+1", "abc", "1.", "1..5", "1.5.2", "1,5", " 1", "1 ", "s", "1.5s",
                                         "-5s", "1e3", "1:", ":30", "1:60", "1:00:60", "1:60:00", "1:2:3:4", "1:.5",
                                         "0x10", "9223372036854775808s", "922337203686", "1:2:3s"));

struct Resolution {
    const char *start; // nullptr: not given
    const char *stop;
    std::int32_t rate;
    RangeProblem problem;
    std::int64_t startTime;
    std::int64_t stopTime;
    std::int64_t startFrame;
    std::int64_t stopFrame; // -1: no end
};

void PrintTo(const Resolution &row, std::ostream *out)
{
    *out << "start " << (row.start ? row.start : "(none)") << ", stop " << (row.stop ? row.stop : "(none)") << " at "
         << row.rate << " Hz: ";
    PrintTo(row.problem, out);
    if (row.problem == RangeProblem::None)
        *out << ", times " << row.startTime << ".." << row.stopTime << ", frames " << row.startFrame << ".."
             << row.stopFrame;
}

class RangeAtRate : public testing::TestWithParam<Resolution> {};

TEST_P(RangeAtRate, ResolvesAsTheWriterCounts)
{
    const Resolution &row = GetParam();
    TimeRange range;
    std::string error;
    TimeArgument time;
    if (row.start) {
        ASSERT_TRUE(ParseTimeArgument(row.start, &time, &error));
        range.start = time;
    }
    if (row.stop) {
        ASSERT_TRUE(ParseTimeArgument(row.stop, &time, &error));
        range.stop = time;
    }
    ResolvedRange resolved;
    ASSERT_EQ(ResolveRange(range, row.rate, &resolved), row.problem);
    if (row.problem != RangeProblem::None)
        return;
    EXPECT_EQ(resolved.startTime, row.startTime);
    EXPECT_EQ(resolved.stopTime, row.stopTime);
    EXPECT_EQ(resolved.startFrame, row.startFrame);
    EXPECT_EQ(resolved.stopFrame.value_or(-1), row.stopFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeAtRate,
    testing::Values(
        Resolution{nullptr, nullptr, 44100, RangeProblem::None, 0, 0, 0, -1},
        Resolution{"1", "3", 44100, RangeProblem::None, 10'000'000, 30'000'000, 44100, 132300},
        // One frame at 44.1 kHz is 226.757... units: the count becomes 227, which the
        // writer's truncation turns back into frame 1 (226 would give frame 0).
        Resolution{"1s", nullptr, 44100, RangeProblem::None, 227, 0, 1, -1},
        Resolution{"44100s", "88200s", 44100, RangeProblem::None, 10'000'000, 20'000'000, 44100, 88200},
        Resolution{"3s", "7s", 192000, RangeProblem::None, 157, 365, 3, 7},
        Resolution{"1", "16000s", 8000, RangeProblem::None, 10'000'000, 20'000'000, 8000, 16000},
        // A time inside a frame starts at that frame.
        Resolution{"0.0001", nullptr, 8000, RangeProblem::None, 1000, 0, 0, -1},
        Resolution{"2", "1", 44100, RangeProblem::StartAfterStop, 0, 0, 0, 0},
        Resolution{"100s", "99s", 44100, RangeProblem::StartAfterStop, 0, 0, 0, 0},
        Resolution{"1", "1", 44100, RangeProblem::Empty, 0, 0, 0, 0},
        Resolution{nullptr, "0", 44100, RangeProblem::Empty, 0, 0, 0, 0},
        // 100 units lie inside frame 0 at 44.1 kHz: the writer would read it as no end.
        Resolution{nullptr, "0.00001", 44100, RangeProblem::Empty, 0, 0, 0, 0},
        Resolution{"1.00001", "1.00002", 8000, RangeProblem::Empty, 0, 0, 0, 0},
        Resolution{"9223372036854775807s", nullptr, 44100, RangeProblem::TooLarge, 0, 0, 0, 0},
        Resolution{nullptr, "100000:00:00", 192000, RangeProblem::TooLarge, 0, 0, 0, 0}));

TEST(TimeOfFrames, EveryCountComesBackExactlyThroughTheWritersTruncation)
{
    for (const std::int32_t rate : {8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000}) {
        for (std::int64_t frames = 0; frames < 5000; ++frames) {
            std::int64_t time = 0;
            ASSERT_TRUE(TimeOfFrames(frames, rate, &time));
            ASSERT_EQ(FrameOfTime(time, rate), frames) << rate << " Hz";
            if (frames > 0) {
                ASSERT_LT(FrameOfTime(time - 1, rate), frames) << "the smallest such time, " << rate << " Hz";
            }
        }
    }
}

} // namespace
