// The progress line measures the range being written: its position inside the range, the
// range's length and the percentage of it, whatever lies before the range in the input.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tool/cli/ProgressLine.h"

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

// After time has passed: the speed as a multiple of real time and, with a known end, the
// time left at that speed.
struct SpeedCase {
    const char *name;
    ProgressRange range;
    std::int64_t position;
    double seconds;
    std::string expected; // the whole line
};

void PrintTo(const SpeedCase &row, std::ostream *out) { *out << row.name; }

class SpeedLines : public testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedLines, ShowTheSpeedAndTheTimeLeft)
{
    const SpeedCase &row = GetParam();
    EXPECT_EQ(ProgressLine(kStereo16, row.range, row.position, row.seconds), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, SpeedLines,
    testing::Values(
        // 2 s of audio in 1 s: twice real time, 8 s of audio left, 4 s at that speed.
        SpeedCase{"twice", {0, 10 * 176400}, 2 * 176400, 1.0, "  2.000 s of 10.000 s  20%  0.3 MiB/s  2.0x  4 s left"},
        // Only the range counts: 30 s skipped before it, 1 s of it written in 0.25 s.
        SpeedCase{"skipped", {30 * 176400, 5 * 176400}, 31 * 176400, 0.25,
                  "  1.000 s of 5.000 s  20%  0.7 MiB/s  4.0x  1 s left"},
        // The time left rounds up to whole seconds, and shows minutes and hours.
        SpeedCase{"minutes", {0, 600 * 176400}, 100 * 176400, 40.0,
                  "  1:40.000 of 10:00.000  16%  0.4 MiB/s  2.5x  3:20 left"},
        SpeedCase{"hours", {0, 7200 * 176400}, 60 * 176400, 60.0,
                  "  1:00.000 of 2:00:00.000  0%  0.2 MiB/s  1.0x  1:59:00 left"},
        SpeedCase{"rounded up", {0, 3 * 176400}, 2 * 176400, 3.0, "  2.000 s of 3.000 s  66%  0.1 MiB/s  0.7x  2 s left"},
        // An end not known: the speed alone; nothing written yet: no time left.
        SpeedCase{"open end", {0, 0}, 30 * 176400, 0.5, "  30.000 s  10.1 MiB/s  60.0x"},
        SpeedCase{"nothing yet", {10 * 176400, 5 * 176400}, 5 * 176400, 2.0, "  0.000 s of 5.000 s  0%  0.0 MiB/s  0.0x"}),
    [](const testing::TestParamInfo<SpeedCase> &info) {
        std::string name = info.param.name;
        for (char &c : name)
            c = c == ' ' ? '_' : c;
        return name;
    });

// A length that shows as 0.000 s is given in sample frames instead.
TEST(FormatLength, ShowsFramesWhereTheDurationRoundsToNothing)
{
    struct Row {
        std::int64_t frames;
        std::int32_t rate;
        const char *expected;
    };
    for (const Row &row : {Row{10, 44100, "10 sample frames"}, Row{1, 44100, "1 sample frame"},
                           Row{44, 44100, "44 sample frames"}, Row{45, 44100, "0.001 s"}, Row{0, 44100, "0.000 s"},
                           Row{44100, 44100, "1.000 s"}, Row{7, 8000, "7 sample frames"},
                           Row{8, 8000, "0.001 s"}, Row{90 * 48000, 48000, "1:30.000"}})
        EXPECT_EQ(FormatLength(row.frames, row.rate), row.expected) << row.frames << " frames at " << row.rate << " Hz";
}

TEST(ProgressLine, ThroughputCountsTheRangesBytes)
{
    // 1 MiB of the range written in a second, after 100 MiB skipped before it.
    const std::int64_t skipped = 100 << 20;
    const std::string line = ProgressLine(kStereo16, {skipped, 0}, skipped + (1 << 20), 1.0);
    EXPECT_NE(line.find("  1.0 MiB/s"), std::string::npos) << line;
}

} // namespace
