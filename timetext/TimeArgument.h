// A time as the user types it, on the tool's command line or in the property page: seconds
// with a fraction ("1.5"), "[[hh:]mm:]ss[.fff]" ("1:02:03.25") or a count of sample frames
// ("44100s"); for a point of the input (the tool's --start, --stop) also any of these behind a
// '-', counted back from its end.
#pragma once

#include <cstdint>
#include <string>

#include "format/StreamTime.h"

struct TimeArgument {
    enum class Unit { Time, Frames };
    Unit unit = Unit::Time;
    // 100 ns units for a time, sample frames for a count; never negative.
    std::int64_t value = 0;
    // Counted back from the end of the input ("-10": ten seconds before it), not from its start.
    bool fromEnd = false;

    bool operator==(const TimeArgument &other) const
    {
        return unit == other.unit && value == other.value && fromEnd == other.fromEnd;
    }
};

// Parses a length of time (a duration, or a point counted from the start) exactly, in
// decimal: "1.5" is 15,000,000 units. Fraction digits below the 100 ns unit (past the 7th) are
// dropped. A sign is refused. On failure returns false and sets *error to one sentence naming
// what is wrong with the text, and leaves *time alone.
bool ParseTimeArgument(const std::string &text, TimeArgument *time, std::string *error);

// Parses a point of the input: a length of time from its start, or, behind one '-', back
// from its end ("-10", "-1:00", "-44100s").
bool ParseTimePoint(const std::string &text, TimeArgument *time, std::string *error);
