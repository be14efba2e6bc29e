// A time as the user gives it on the command line: seconds with a fraction ("1.5"),
// "[[hh:]mm:]ss[.fff]" ("1:02:03.25") or a count of sample frames ("44100s").
#pragma once

#include <cstdint>
#include <string>

#include "format/StreamTime.h"

struct TimeArgument {
    enum class Unit { Time, Frames };
    Unit unit = Unit::Time;
    // 100 ns units for a time, sample frames for a count.
    std::int64_t value = 0;

    bool operator==(const TimeArgument &other) const { return unit == other.unit && value == other.value; }
};

// Parses the text exactly, in decimal: "1.5" is 15,000,000 units. Fraction digits below the
// 100 ns unit (past the 7th) are dropped. On failure returns false and sets *error to one
// sentence naming what is wrong with the text.
bool ParseTimeArgument(const std::string &text, TimeArgument *time, std::string *error);
