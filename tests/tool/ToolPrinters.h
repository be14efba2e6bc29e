// How GoogleTest shows the tool's values in a failure: a time as the user would write it, with
// its units, a frame count with its unit, a range problem and the option choices by name, a
// command line as it would be typed (instead of their bytes).
// Every test that compares them includes this, so that each is printed the same everywhere.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "timetext/TimeArgument.h"
#include "tool/cli/Options.h"
#include "tool/cli/TimeRange.h"

inline void PrintTo(TimeArgument::Unit unit, std::ostream *out)
{
    *out << (unit == TimeArgument::Unit::Time ? "Unit::Time" : "Unit::Frames");
}

// "1.5 s (15000000 units)" or "44100 frames", with " before the end" for a point counted
// back from it.
inline void PrintTo(const TimeArgument &time, std::ostream *out)
{
    const char *const origin = time.fromEnd ? " before the end" : "";
    if (time.unit == TimeArgument::Unit::Frames) {
        *out << time.value << " frames" << origin;
        return;
    }
    const std::uint64_t magnitude = time.value < 0 ? 0 - static_cast<std::uint64_t>(time.value)
                                                   : static_cast<std::uint64_t>(time.value);
    *out << (time.value < 0 ? "-" : "") << magnitude / 10'000'000;
    std::uint64_t fraction = magnitude % 10'000'000;
    if (fraction != 0) {
        char digits[8] = {};
        for (int i = 6; i >= 0; --i, fraction /= 10)
            digits[i] = static_cast<char>('0' + fraction % 10);
        int end = 7;
        while (digits[end - 1] == '0')
            --end;
        digits[end] = '\0';
        *out << '.' << digits;
    }
    *out << " s (" << time.value << " units)" << origin;
}

inline void PrintTo(RangeProblem problem, std::ostream *out)
{
    switch (problem) {
    case RangeProblem::None: *out << "RangeProblem::None"; return;
    case RangeProblem::TooLarge: *out << "RangeProblem::TooLarge"; return;
    case RangeProblem::StartAfterStop: *out << "RangeProblem::StartAfterStop"; return;
    case RangeProblem::Empty: *out << "RangeProblem::Empty"; return;
    case RangeProblem::LengthUnknown: *out << "RangeProblem::LengthUnknown"; return;
    case RangeProblem::BeforeTheStart: *out << "RangeProblem::BeforeTheStart"; return;
    }
    *out << "RangeProblem(" << static_cast<int>(problem) << ")";
}

inline void PrintTo(Rf64Choice choice, std::ostream *out)
{
    *out << (choice == Rf64Choice::Auto ? "Rf64Choice::Auto" : choice == Rf64Choice::Never ? "Rf64Choice::Never"
                                                                                           : "Rf64Choice::Always");
}

inline void PrintTo(LayoutChoice layout, std::ostream *out)
{
    *out << (layout == LayoutChoice::Auto ? "LayoutChoice::Auto" : "LayoutChoice::Canonical");
}

// The arguments as a shell line after the program's name: wavwriter --start '1' 'in' 'out'
// (every argument quoted, so that an empty one shows as '').
inline void PrintArguments(const std::vector<std::string> &arguments, std::ostream *out)
{
    *out << "wavwriter";
    for (const std::string &argument : arguments)
        *out << " '" << argument << "'";
}
