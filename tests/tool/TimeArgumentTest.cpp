// The command line's times: every accepted form, exact decimal arithmetic, and the texts that
// are refused; then their resolution at a rate into the times the writer is given.
#include <gtest/gtest.h>

#include <string>

#include "tests/tool/ToolPrinters.h"
#include "timetext/TimeArgument.h"
#include "tool/cli/TimeRange.h"

namespace {

using Unit = TimeArgument::Unit;

// A text and what it must parse to. The unit decides how value counts: steps of 100 ns for
// Unit::Time, so 10,000,000 to the second, and whole frames for Unit::Frames, which need no rate
// until the range is resolved.
struct Accepted {
    const char *text;
    Unit unit;
    std::int64_t value;
};

// GoogleTest finds this overload through the row's type and uses it to show the parameter; without
// it a failing row would be printed as raw bytes.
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
    // The message is streamed only on failure, so a refused row shows the parser's own sentence,
    // and the fields below are not compared after a failed parse.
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
    // The time starts with a value that no row would produce by chance, so that a parser storing a
    // partial result before it refuses the text is caught by the comparison at the end.
    TimeArgument time{Unit::Frames, 77};
    std::string error;
    EXPECT_FALSE(ParseTimeArgument(GetParam(), &time, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(time, (TimeArgument{Unit::Frames, 77})) << "a refused text leaves the time alone";
}

// Fields behind a colon stop at 59, a point needs digits after it, and the frame form takes whole
// digits only, so "1.5s" and "1:2:3s" fail. Two rows are about overflow: "9223372036854775808s" is
// one past the largest 64-bit count, and "922337203686" seconds would be 9,223,372,036,860,000,000
// units, just over the limit of 9,223,372,036,854,775,807.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedTime,
                         testing::Values("", "-1", "+1", "abc", "1.", "1..5", "1.5.2", "1,5", " 1", "1 ", "s", "1.5s",
                                         "-5s", "1e3", "1:", ":30", "1:60", "1:00:60", "1:60:00", "1:2:3:4", "1:.5",
                                         "0x10", "9223372036854775808s", "922337203686", "1:2:3s"));

// A point of the input: a length from its start, or behind one '-' back from its end.
struct AcceptedPointRow {
    const char *text;
    Unit unit;
    std::int64_t value;
    // The value keeps its magnitude and the direction is held here, so "-10" is 100,000,000 with
    // true, not a negative number. That is also what keeps "-0", the very end of the input, apart
    // from "0", its start.
    bool fromEnd;
};

void PrintTo(const AcceptedPointRow &row, std::ostream *out)
{
    *out << '"' << row.text << "\" as ";
    PrintTo(TimeArgument{row.unit, row.value, row.fromEnd}, out);
}

class AcceptedPoint : public testing::TestWithParam<AcceptedPointRow> {};

TEST_P(AcceptedPoint, CountsFromTheEndBehindADash)
{
    const AcceptedPointRow &row = GetParam();
    TimeArgument time;
    std::string error;
    ASSERT_TRUE(ParseTimePoint(row.text, &time, &error)) << error;
    // The whole argument is compared, so a lost or invented fromEnd fails the row even where unit
    // and value are right.
    EXPECT_EQ(time, (TimeArgument{row.unit, row.value, row.fromEnd}));
}

INSTANTIATE_TEST_SUITE_P(Forms, AcceptedPoint,
                         testing::Values(AcceptedPointRow{"-10", Unit::Time, 100'000'000, true},
                                         AcceptedPointRow{"-1:00", Unit::Time, 600'000'000, true},
                                         AcceptedPointRow{"-0:00:01.5", Unit::Time, 15'000'000, true},
                                         AcceptedPointRow{"-.5", Unit::Time, 5'000'000, true},
                                         AcceptedPointRow{"-0", Unit::Time, 0, true},
                                         AcceptedPointRow{"-44100s", Unit::Frames, 44100, true},
                                         AcceptedPointRow{"-0.00000019", Unit::Time, 1, true},
                                         // Without the dash, from the start, as ParseTimeArgument reads it.
                                         AcceptedPointRow{"10", Unit::Time, 100'000'000, false},
                                         AcceptedPointRow{"44100s", Unit::Frames, 44100, false}));

class RefusedPoint : public testing::TestWithParam<const char *> {};

// The quoted text must include the leading dash, although the part behind the dash has the same
// form as a time from the start; a sentence quoting only the remainder would not show what was
// typed.
TEST_P(RefusedPoint, IsAnErrorWithASentenceThatQuotesTheWholeText)
{
    TimeArgument time{Unit::Frames, 77};
    std::string error;
    EXPECT_FALSE(ParseTimePoint(GetParam(), &time, &error));
    // With a position of 0, rfind can match only at the beginning, so this checks that the
    // sentence starts with the quoted text.
    EXPECT_EQ(error.rfind(std::string("'") + GetParam() + "'", 0), 0u) << error;
    EXPECT_EQ(error.back(), '.') << error;
    EXPECT_EQ(time, (TimeArgument{Unit::Frames, 77})) << "a refused text leaves the time alone";
}

// Only one dash is taken off, so "--5" fails on the second. The digits are read as a positive
// count: "-9223372036854775808s" is refused because its magnitude is one too large, even though
// the negative number would fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedPoint,
                         testing::Values("-", "--5", "--", "-+1", "- 1", "-abc", "-1.", "-1:60", "-1.5s", "-s",
                                         "-9223372036854775808s", "-1:2:3:4", "+-1"));

// A duration has no sign: the sentence says that it counts forward.
TEST(DurationTime, ANegativeOneIsRefusedSayingItCountsForward)
{
    TimeArgument time;
    std::string error;
    // ParseTimePoint takes the same text as ten seconds back from the end, so the choice of parser
    // decides whether a dash has a meaning.
    EXPECT_FALSE(ParseTimeArgument("-10", &time, &error));
    EXPECT_EQ(error, "'-10' is negative: a duration counts forward from the start of the range.");
}

struct Resolution {
    const char *start; // nullptr: not given
    const char *stop;
    std::int32_t rate;
    // For any value but None the four numbers after it are placeholders: the test returns before
    // comparing them, and PrintTo leaves them out.
    RangeProblem problem;
    std::int64_t startTime;
    // A 0 here goes with a stopFrame of -1 and means that the range has no end. A real stop can
    // therefore never resolve to time 0.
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
    // With the length given as -1, only points counted from the start can be resolved, and
    // ParseTimeArgument yields no others.
    ASSERT_EQ(ResolveRange(range, row.rate, -1, &resolved), row.problem);
    if (row.problem != RangeProblem::None)
        return;
    EXPECT_EQ(resolved.startTime, row.startTime);
    EXPECT_EQ(resolved.stopTime, row.stopTime);
    EXPECT_EQ(resolved.startFrame, row.startFrame);
    EXPECT_EQ(resolved.stopFrame.value_or(-1), row.stopFrame);
}

// Frames become times rounded up: at 192 kHz frame 3 begins at 156.25 units, giving 157, and 157
// truncates back to 3. Times given as times are kept, so "0.0001" stays 1000 though it lies in
// frame 0. Emptiness is judged in frames: 1.00001 s and 1.00002 s at 8 kHz are frames 8000.08 and
// 8000.16, both 8000. In the last row the time fits in 64 bits, but units times rate, about
// 6.9e20, does not.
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

// The range of an input of a known length (or -1): points back from its end, and a duration
// after the start.
struct InputResolution {
    const char *start; // ParseTimePoint; nullptr: not given
    const char *stop;
    const char *duration; // ParseTimeArgument
    std::int32_t rate;
    // Points behind a dash are measured from this count; at -1 they end in LengthUnknown, while
    // points from the start and durations still resolve.
    std::int64_t inputFrames;
    RangeProblem problem;
    std::int64_t startTime;
    std::int64_t stopTime;
    std::int64_t startFrame;
    std::int64_t stopFrame; // -1: no end
};

void PrintTo(const InputResolution &row, std::ostream *out)
{
    *out << "start " << (row.start ? row.start : "(none)") << ", stop " << (row.stop ? row.stop : "(none)")
         << ", duration " << (row.duration ? row.duration : "(none)") << " at " << row.rate << " Hz, "
         << row.inputFrames << " frames: ";
    PrintTo(row.problem, out);
    if (row.problem == RangeProblem::None)
        *out << ", times " << row.startTime << ".." << row.stopTime << ", frames " << row.startFrame << ".."
             << row.stopFrame;
}

class RangeOfInput : public testing::TestWithParam<InputResolution> {};

TEST_P(RangeOfInput, ResolvesPointsFromTheEndAndDurations)
{
    const InputResolution &row = GetParam();
    TimeRange range;
    std::string error;
    TimeArgument time;
    if (row.start) {
        ASSERT_TRUE(ParseTimePoint(row.start, &time, &error)) << error;
        range.start = time;
    }
    if (row.stop) {
        ASSERT_TRUE(ParseTimePoint(row.stop, &time, &error)) << error;
        range.stop = time;
    }
    if (row.duration) {
        // The duration goes through the parser without a sign, unlike start and stop, since it can
        // only run forward from the start.
        ASSERT_TRUE(ParseTimeArgument(row.duration, &time, &error)) << error;
        range.duration = time;
    }
    ResolvedRange resolved;
    ASSERT_EQ(ResolveRange(range, row.rate, row.inputFrames, &resolved), row.problem);
    if (row.problem != RangeProblem::None)
        return;
    EXPECT_EQ(resolved.startTime, row.startTime);
    EXPECT_EQ(resolved.stopTime, row.stopTime);
    EXPECT_EQ(resolved.startFrame, row.startFrame);
    EXPECT_EQ(resolved.stopFrame.value_or(-1), row.stopFrame);
}

// 176,400 frames, which at 44.1 kHz end at time 40,000,000.
constexpr std::int64_t kFourSeconds = 4 * 44100;

// A point back from the end is settled as a frame and given that frame's first time: "-0.00001" is
// 39,999,900, inside frame 176,399, and resolves to 39,999,774, the same as "-1s". Adding a
// duration as time matters in the 8 kHz row: 1000 + 1000 units is 1.6 frames, so the stop is frame
// 1, where two separately truncated lengths would give 0 and an empty range. The duration
// "256204778:48:05.4775807" is exactly the largest 64-bit time, so it parses, but one second of
// start pushes the sum over.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeOfInput,
    testing::Values(
        // The last second of four, and all but it.
        InputResolution{"-1", nullptr, nullptr, 44100, kFourSeconds, RangeProblem::None, 30'000'000, 0, 132300, -1},
        InputResolution{nullptr, "-1", nullptr, 44100, kFourSeconds, RangeProblem::None, 0, 30'000'000, 0, 132300},
        InputResolution{"-1s", nullptr, nullptr, 44100, kFourSeconds, RangeProblem::None, 39'999'774, 0, 176399, -1},
        // An instant back from the end lies in the frame where it falls: 0.441 frames back is the last frame.
        InputResolution{"-0.00001", nullptr, nullptr, 44100, kFourSeconds, RangeProblem::None, 39'999'774, 0, 176399,
                        -1},
        // Back by the whole length is the start; by more, before it.
        InputResolution{"-4", nullptr, nullptr, 44100, kFourSeconds, RangeProblem::None, 0, 0, 0, -1},
        InputResolution{"-4.00001", nullptr, nullptr, 44100, kFourSeconds, RangeProblem::BeforeTheStart, 0, 0, 0, 0},
        InputResolution{nullptr, "-176401s", nullptr, 44100, kFourSeconds, RangeProblem::BeforeTheStart, 0, 0, 0, 0},
        // Back from the end of an input whose length is not known.
        InputResolution{"-1", nullptr, nullptr, 44100, -1, RangeProblem::LengthUnknown, 0, 0, 0, 0},
        InputResolution{"1", "-1", nullptr, 44100, -1, RangeProblem::LengthUnknown, 0, 0, 0, 0},
        // A duration after a start from either end, as a time or as frames.
        InputResolution{"1", nullptr, "0.5", 44100, kFourSeconds, RangeProblem::None, 10'000'000, 15'000'000, 44100,
                        66150},
        InputResolution{"-1.5", nullptr, "0.5", 44100, kFourSeconds, RangeProblem::None, 25'000'000, 30'000'000, 110250,
                        132300},
        InputResolution{"1", nullptr, "22050s", 44100, kFourSeconds, RangeProblem::None, 10'000'000, 15'000'000, 44100,
                        66150},
        InputResolution{nullptr, nullptr, "10s", 44100, -1, RangeProblem::None, 0, 2268, 0, 10},
        // A time's duration counts from the start's time: 0.1 ms after 0.1 ms is in frame 1 at 8 kHz.
        InputResolution{"0.0001", nullptr, "0.0001", 8000, 8000, RangeProblem::None, 1000, 2000, 0, 1},
        InputResolution{"1", nullptr, "0", 44100, kFourSeconds, RangeProblem::Empty, 0, 0, 0, 0},
        InputResolution{"1", nullptr, "0s", 44100, kFourSeconds, RangeProblem::Empty, 0, 0, 0, 0},
        // Back from the end, a start nearer the end than the stop lies after it.
        InputResolution{"-1", "-2", nullptr, 44100, kFourSeconds, RangeProblem::StartAfterStop, 0, 0, 0, 0},
        InputResolution{"1", nullptr, "9223372036854775807s", 44100, kFourSeconds, RangeProblem::TooLarge, 0, 0, 0, 0},
        InputResolution{"1", nullptr, "256204778:48:05.4775807", 44100, kFourSeconds, RangeProblem::TooLarge, 0, 0, 0,
                        0},
        InputResolution{"-2000:00:00", nullptr, nullptr, 192000, kFourSeconds, RangeProblem::TooLarge, 0, 0, 0, 0}));

// The two conversions round in opposite directions, up to a time and down to a frame, and that is
// what makes the round trip exact. At 8000 Hz a frame is exactly 1250 units and nothing is
// rounded; at 44100 Hz nearly every count leaves a fraction, so a time rounded down would land one
// frame early.
TEST(TimeOfFrames, EveryCountComesBackExactlyThroughTheWritersTruncation)
{
    for (const std::int32_t rate : {8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000}) {
        for (std::int64_t frames = 0; frames < 5000; ++frames) {
            std::int64_t time = 0;
            // The assertions end the test at the first bad count, which keeps one wrong rounding
            // from reporting thousands of failures.
            ASSERT_TRUE(TimeOfFrames(frames, rate, &time));
            ASSERT_EQ(FrameOfTime(time, rate), frames) << rate << " Hz";
            // Frame 0 begins at time 0 and has no earlier time to try.
            if (frames > 0) {
                // Rounding up by more than needed would also pass the round trip, so one unit less
                // must fall in an earlier frame: at 44100 Hz frame 1 is time 227, and 226 gives
                // frame 0.
                ASSERT_LT(FrameOfTime(time - 1, rate), frames) << "the smallest such time, " << rate << " Hz";
            }
        }
    }
}

} // namespace
