// The seconds form the property page shows the writer's times in: exact, shortest, and read
// back by the parser as the very same time.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "timetext/TimeArgument.h"
#include "timetext/TimeText.h"

namespace {

// Runs a table of times through SecondsText and back through ParseTimeArgument. A row pairs a
// count of units, ten million to the second, with the decimal text expected for it, so 42'500'000
// stands beside 4.25. One test compares the text; the other parses it again and wants the same
// count, except below zero.
struct Shown {
    std::int64_t units;
    const char *text;
};

class SecondsForm : public testing::TestWithParam<Shown> {};

TEST_P(SecondsForm, IsExactAndShortest) { EXPECT_EQ(SecondsText(GetParam().units), GetParam().text); }

TEST_P(SecondsForm, ReadsBackAsTheSameTime)
{
    TimeArgument time;
    std::string error;
    // ParseTimeArgument takes no sign, so a negative time has a text but no way back.
    if (GetParam().units < 0) {
        EXPECT_FALSE(ParseTimeArgument(SecondsText(GetParam().units), &time, &error)) << "shown, but refused when typed";
        return;
    }
    ASSERT_TRUE(ParseTimeArgument(SecondsText(GetParam().units), &time, &error)) << error;
    EXPECT_EQ(time, (TimeArgument{TimeArgument::Unit::Time, GetParam().units}));
}

// The two limits need every digit kept, and the minimum's magnitude does not fit in int64_t.
INSTANTIATE_TEST_SUITE_P(Times, SecondsForm,
                         testing::Values(Shown{0, "0"}, Shown{1, "0.0000001"}, Shown{15'000'000, "1.5"},
                                         Shown{10'000'000, "1"}, Shown{42'500'000, "4.25"},
                                         Shown{36'000'000'000, "3600"}, Shown{12'345'678'901, "1234.5678901"},
                                         Shown{10'000'010, "1.000001"}, Shown{-22'500'000, "-2.25"},
                                         Shown{std::numeric_limits<std::int64_t>::max(), "922337203685.4775807"},
                                         Shown{std::numeric_limits<std::int64_t>::min(), "-922337203685.4775808"}));

} // namespace
