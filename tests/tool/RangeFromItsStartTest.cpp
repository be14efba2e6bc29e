// A range moved to a stream that begins at its start frame: the same frames counted from
// there, with a stop time that the writer's truncating conversion turns back into exactly the
// stop's frame in that stream.
#include <gtest/gtest.h>

#include <optional>

#include "tool/cli/TimeRange.h"
#include "tests/tool/ToolPrinters.h"

namespace {

// One range as typed, with the rate it is resolved at. A row whose stop is std::nullopt leaves the
// range open at its end.
struct ShiftCase {
    const char *start;
    std::optional<const char *> stop;
    std::int32_t rate;
};

class RangeFromItsStartCases : public testing::TestWithParam<ShiftCase> {};

TEST_P(RangeFromItsStartCases, KeepsTheFramesFromTheStartOn)
{
    const ShiftCase &row = GetParam();
    TimeRange asked;
    std::string error;
    TimeArgument start;
    ASSERT_TRUE(ParseTimeArgument(row.start, &start, &error)) << error;
    asked.start = start;
    if (row.stop) {
        TimeArgument stop;
        ASSERT_TRUE(ParseTimeArgument(*row.stop, &stop, &error)) << error;
        asked.stop = stop;
    }
    ResolvedRange range;
    // The -1 gives the input's length as unknown, which is enough here because no row counts back
    // from the end.
    ASSERT_EQ(RangeProblem::None, ResolveRange(asked, row.rate, -1, &range));

    const ResolvedRange shifted = RangeFromItsStart(range, row.rate);
    EXPECT_EQ(0, shifted.startFrame);
    EXPECT_EQ(0, shifted.startTime);
    // Both stops are dereferenced further down, so a mismatch has to end the test here.
    ASSERT_EQ(range.stopFrame.has_value(), shifted.stopFrame.has_value());
    if (!range.stopFrame) {
        EXPECT_EQ(0, shifted.stopTime) << "no stop stays no stop";
        return;
    }
    EXPECT_EQ(*range.stopFrame - range.startFrame, *shifted.stopFrame);
    // Subtracting the times would not do. "0.0000001" to "0.0000227" at 44100 Hz is times 1 to 227
    // and frames 0 to 1; the difference, 226, truncates to frame 0, while 227 gives the one frame
    // wanted.
    EXPECT_EQ(*shifted.stopFrame, FrameOfTime(shifted.stopTime, row.rate));
    EXPECT_GT(shifted.stopTime, 0) << "a stop of 0 would mean no stop to the writer";
}

// At 7 Hz a frame lasts 1,428,571.43 units, so the fraction matters even for a single frame.
INSTANTIATE_TEST_SUITE_P(Ranges, RangeFromItsStartCases,
                         testing::Values(ShiftCase{"10", "11", 44100}, ShiftCase{"600", "1200", 44100},
                                         ShiftCase{"0.1", "0.2", 22050}, ShiftCase{"1s", "2s", 7},
                                         ShiftCase{"2.5", "3.5", 8000}, ShiftCase{"1:00", std::nullopt, 48000},
                                         ShiftCase{"441001s", "441002s", 44100},
                                         ShiftCase{"0.0000001", "0.0000227", 44100}));

} // namespace
