// The progress line measures the range being written: its position inside the range, the
// range's length and the percentage of it, whatever lies before the range in the input.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tool/ProgressLine.h"

namespace {

const StreamFormat kStereo16{2, 16, 44100, false}; // 176400 bytes a second

struct ProgressCase {
    const char *name;
    ProgressRange range;
    std::int64_t position; // bytes of the stream consumed
    std::string expected;  // the line up to its throughput
};

void PrintTo(const ProgressCase &row, std::ostream *out) { *out << row.name; }

class ProgressLines : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLines, MeasureTheRange)
{
    const ProgressCase &row = GetParam();
    // No time has passed: the throughput shows as 0.
    EXPECT_EQ(ProgressLine(kStereo16, row.range, row.position, 0), row.expected + "  0.0 MiB/s");
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ProgressLines,
    testing::Values(
        // A range of 5 s starting at 10 s: 12.5 s into the input is 2.5 s into the range.
        ProgressCase{"inside", {10 * 176400, 5 * 176400}, 12 * 176400 + 88200, "  2.500 s of 5.000 s  50%"},
        // Still skipping the bytes before the range: nothing of it is written yet.
        ProgressCase{"before", {10 * 176400, 5 * 176400}, 3 * 176400, "  0.000 s of 5.000 s  0%"},
        // At its end, and past it (the last buffer may reach beyond the stop).
        ProgressCase{"end", {10 * 176400, 5 * 176400}, 15 * 176400, "  5.000 s of 5.000 s  100%"},
        ProgressCase{"beyond", {10 * 176400, 5 * 176400}, 16 * 176400, "  5.000 s of 5.000 s  100%"},
        // The whole input: the range starts at 0.
        ProgressCase{"whole", {0, 8 * 176400}, 2 * 176400, "  2.000 s of 8.000 s  25%"},
        // A range whose end is not known: no total and no percentage.
        ProgressCase{"open end", {60 * 176400, 0}, 61 * 176400, "  1.000 s"}),
    [](const testing::TestParamInfo<ProgressCase> &info) {
        std::string name = info.param.name;
        for (char &c : name)
            c = c == ' ' ? '_' : c;
        return name;
    });

TEST(ProgressLine, ThroughputCountsTheRangesBytes)
{
    // 1 MiB of the range written in a second, after 100 MiB skipped before it.
    const std::int64_t skipped = 100 << 20;
    const std::string line = ProgressLine(kStereo16, {skipped, 0}, skipped + (1 << 20), 1.0);
    EXPECT_NE(line.find("  1.0 MiB/s"), std::string::npos) << line;
}

} // namespace
