/*
 * Turns typed text into a TimeArgument, or into one sentence saying why it was refused. Both entry
 * points deal with empty text and a leading '-', then hand the rest to ParseLength, which picks
 * the frame count or the clock form by the last character. The clock form fills a ClockFields in a
 * fixed order: split at colons, split off the fraction, check and convert the fields, add them up.
 * The caller's *time is written only once the last check has passed.
 */
#include "timetext/TimeArgument.h"

#include <limits>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kUnitsPerMinute = 60 * kUnitsPerSecond;
constexpr std::int64_t kUnitsPerHour = 60 * kUnitsPerMinute;
constexpr int kFractionDigits = 7; // 100 ns
constexpr int kMaxFields = 3;      // hh:mm:ss

const char *const kForms = "use seconds (1.5), [[hh:]mm:]ss[.fff] (1:02:03.25) or a sample count (44100s)";

bool IsDigits(const std::string &text)
{
    // Without this the loop would accept an empty text, and "s", "5." and "1::2" would pass as
    // numbers.
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// *total = *total * factor + addend, false on overflow. All values are not negative.
bool MultiplyAdd(std::int64_t *total, std::int64_t factor, std::int64_t addend)
{
    // Dividing the limit keeps the test itself from overflowing: the result fits exactly when
    // *total is at most (kMax - addend) / factor, rounded down. The factor must be above zero.
    if (*total > (kMax - addend) / factor)
        return false;
    *total = *total * factor + addend;
    return true;
}

bool ParseCount(const std::string &digits, std::int64_t *value)
{
    std::int64_t total = 0;
    for (const char c : digits) {
        if (!MultiplyAdd(&total, 10, c - '0'))
            return false;
    }
    *value = total;
    return true;
}

// The fraction's first seven digits as 100 ns units: "25" is 2,500,000.
std::int64_t FractionUnits(const std::string &digits)
{
    std::int64_t units = 0;
    // Missing digits count as zeros and digits past the seventh are not read: "5" gives 5,000,000
    // and "00000019" gives 1.
    for (int i = 0; i < kFractionDigits; ++i)
        units = units * 10 + (i < static_cast<int>(digits.size()) ? digits[i] - '0' : 0);
    return units;
}

// The text of a time as its fields: "[[hh:]mm:]ss", the last one split from its fraction.
struct ClockFields {
    std::string fields[kMaxFields];
    int count = 0;
    std::string fraction;
};

// "44100s": a whole number of frames.
bool ParseFrameCount(const std::string &digits, const std::string &quoted, TimeArgument *time, std::string *error)
{
    std::int64_t frames = 0;
    if (!IsDigits(digits)) {
        *error = quoted + " is not a sample count: a count is a whole number of frames, like 44100s.";
        return false;
    }
    if (!ParseCount(digits, &frames)) {
        *error = quoted + " is too large a sample count.";
        return false;
    }
    *time = TimeArgument{TimeArgument::Unit::Frames, frames};
    return true;
}

// Splits "[[hh:]mm:]ss[.fff]" at its colons.
bool SplitFields(const std::string &text, const std::string &quoted, ClockFields *clock, std::string *error)
{
    std::size_t begin = 0;
    for (;;) {
        const std::size_t colon = text.find(':', begin);
        // Tested before storing, so a fourth field, even the empty one after "1:2:3:", is refused
        // instead of written past the array.
        if (clock->count == kMaxFields) {
            *error = quoted + " has too many fields: " + kForms + ".";
            return false;
        }
        clock->fields[clock->count++] =
            text.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin);
        if (colon == std::string::npos)
            return true;
        begin = colon + 1;
    }
}

// Splits the seconds' fraction from the last field (".5" alone is 0.5).
bool SplitFraction(const std::string &quoted, ClockFields *clock, std::string *error)
{
    // SplitFields has stored at least one field by now, so the index is valid. A point in an
    // earlier field stays there, and FieldValues refuses it, as in "1.5:00".
    std::string &seconds = clock->fields[clock->count - 1];
    const std::size_t point = seconds.find('.');
    if (point == std::string::npos)
        return true;
    clock->fraction = seconds.substr(point + 1);
    seconds.erase(point);
    // Digits before the point may be missing only when the seconds stand alone: ".5" passes,
    // "1:.5" does not.
    if (!IsDigits(clock->fraction) || (seconds.empty() && clock->count > 1)) {
        *error = quoted + " is not a time: " + kForms + ".";
        return false;
    }
    if (seconds.empty())
        seconds = "0";
    return true;
}

// Each field's value; every field after the first counts within the one before it.
bool FieldValues(const ClockFields &clock, const std::string &quoted, std::int64_t values[], std::string *error)
{
    for (int i = 0; i < clock.count; ++i) {
        if (!IsDigits(clock.fields[i])) {
            *error = quoted + " is not a time: " + kForms + ".";
            return false;
        }
        if (!ParseCount(clock.fields[i], &values[i])) {
            *error = quoted + " is too large a time.";
            return false;
        }
        // The first field is limited only by overflow, so "90:00" is 90 minutes while "1:90" is
        // refused.
        if (i > 0 && values[i] >= 60) {
            *error = quoted + " is not a time: minutes and seconds after a colon are below 60.";
            return false;
        }
    }
    return true;
}

// The fields and the fraction together in 100 ns units.
bool CombineUnits(const ClockFields &clock, const std::int64_t values[], const std::string &quoted,
                  std::int64_t *units, std::string *error)
{
    // The row is the number of fields less one, the column the field's place: "1:30" uses the
    // second row and yields 600,000,000 + 300,000,000 units.
    static const std::int64_t kFieldUnits[kMaxFields][kMaxFields] = {
        {kUnitsPerSecond, 0, 0},
        {kUnitsPerMinute, kUnitsPerSecond, 0},
        {kUnitsPerHour, kUnitsPerMinute, kUnitsPerSecond},
    };
    std::int64_t total = FractionUnits(clock.fraction);
    for (int i = 0; i < clock.count; ++i) {
        const std::int64_t factor = kFieldUnits[clock.count - 1][i];
        // Compares with the room left after the fraction and the earlier fields, so neither the
        // product nor the sum can overflow. The factor is not zero, because i stays within the
        // row's filled columns.
        if (values[i] > (kMax - total) / factor) {
            *error = quoted + " is too large a time.";
            return false;
        }
        total += values[i] * factor;
    }
    *units = total;
    return true;
}

// "[[hh:]mm:]ss[.fff]" as 100 ns units.
bool ParseClockTime(const std::string &text, const std::string &quoted, TimeArgument *time, std::string *error)
{
    ClockFields clock;
    std::int64_t values[kMaxFields] = {0, 0, 0};
    std::int64_t units = 0;
    if (!SplitFields(text, quoted, &clock, error) || !SplitFraction(quoted, &clock, error) ||
        !FieldValues(clock, quoted, values, error) || !CombineUnits(clock, values, quoted, &units, error))
        return false;
    *time = TimeArgument{TimeArgument::Unit::Time, units};
    return true;
}

// A length of time without a sign; `quoted` is the user's whole text, as sentences show it.
bool ParseLength(const std::string &text, const std::string &quoted, TimeArgument *time, std::string *error)
{
    // Both callers have refused empty text, which back() needs. A final 's' means frames, so
    // "1.5s" is refused rather than read as seconds.
    if (text.back() == 's')
        return ParseFrameCount(text.substr(0, text.size() - 1), quoted, time, error);
    return ParseClockTime(text, quoted, time, error);
}

} // namespace

bool ParseTimeArgument(const std::string &text, TimeArgument *time, std::string *error)
{
    const std::string quoted = "'" + text + "'";
    if (text.empty()) {
        *error = "an empty TIME is not a time: " + std::string(kForms) + ".";
        return false;
    }
    if (text[0] == '-') {
        *error = quoted + " is negative: a duration counts forward from the start of the range.";
        return false;
    }
    return ParseLength(text, quoted, time, error);
}

bool ParseTimePoint(const std::string &text, TimeArgument *time, std::string *error)
{
    if (text.empty() || text[0] != '-')
        return ParseTimeArgument(text, time, error);
    const std::string quoted = "'" + text + "'";
    const std::string back = text.substr(1);
    if (back.empty() || back[0] == '-') {
        *error = quoted + " is not a time: " + kForms + ", or one of them behind a '-' to count from the end.";
        return false;
    }
    TimeArgument length;
    if (!ParseLength(back, quoted, &length, error))
        return false;
    // The value stays non-negative and the flag carries the direction, so "-0", the input's end,
    // differs from "0", its start.
    length.fromEnd = true;
    *time = length;
    return true;
}
