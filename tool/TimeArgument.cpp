#include "tool/TimeArgument.h"

#include <limits>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kUnitsPerMinute = 60 * kUnitsPerSecond;
constexpr std::int64_t kUnitsPerHour = 60 * kUnitsPerMinute;
constexpr int kFractionDigits = 7; // 100 ns

const char *const kForms = "use seconds (1.5), [[hh:]mm:]ss[.fff] (1:02:03.25) or a sample count (44100s)";

// Signs, spaces and empty text are refused, which lets ParseCount subtract '0' without checking.
bool IsDigits(const std::string &text)
{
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
    // The bound is rearranged so that the test itself cannot overflow; the factor must be
    // positive. With factor 10, a total of 922337203685477580 accepts the addend 7, which gives
    // exactly kMax, and refuses 8.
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
    // Missing digits count as zeros and surplus ones are cut, not rounded: "123456789" gives
    // 1,234,567, and an empty fraction gives 0.
    std::int64_t units = 0;
    for (int i = 0; i < kFractionDigits; ++i)
        units = units * 10 + (i < static_cast<int>(digits.size()) ? digits[i] - '0' : 0);
    return units;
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
        *error = quoted + " is negative: a time counts from the start of the input.";
        return false;
    }

    // This is decided before any splitting, so "1.5s" and "1:02s" are refused as counts, as is a
    // lone "s".
    if (text.back() == 's') {
        const std::string digits = text.substr(0, text.size() - 1);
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

    // Split "[[hh:]mm:]ss[.fff]" into its fields, the last one with its fraction.
    std::string fields[3];
    int fieldCount = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t colon = text.find(':', begin);
        // Checked before storing, because a fourth field would run past the array. "1:02:03.25"
        // splits into "1", "02" and "03.25"; a trailing colon leaves an empty field, which the
        // digit check below refuses.
        if (fieldCount == 3) {
            *error = quoted + " has too many fields: " + kForms + ".";
            return false;
        }
        fields[fieldCount++] = text.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin);
        if (colon == std::string::npos)
            break;
        begin = colon + 1;
    }

    std::string seconds = fields[fieldCount - 1];
    std::string fraction;
    const std::size_t point = seconds.find('.');
    if (point != std::string::npos) {
        fraction = seconds.substr(point + 1);
        seconds = seconds.substr(0, point);
        // A point needs digits after it, so "1." is refused. Digits before it may be missing only
        // when there is no colon: ".5" passes, "1:.5" does not.
        if (!IsDigits(fraction) || (seconds.empty() && fieldCount > 1)) {
            *error = quoted + " is not a time: " + kForms + ".";
            return false;
        }
        if (seconds.empty())
            seconds = "0"; // ".5"
    }
    fields[fieldCount - 1] = seconds;

    std::int64_t values[3] = {0, 0, 0};
    for (int i = 0; i < fieldCount; ++i) {
        if (!IsDigits(fields[i])) {
            *error = quoted + " is not a time: " + kForms + ".";
            return false;
        }
        if (!ParseCount(fields[i], &values[i])) {
            *error = quoted + " is too large a time.";
            return false;
        }
        // Every field after the first counts within the one before it.
        if (i > 0 && values[i] >= 60) {
            *error = quoted + " is not a time: minutes and seconds after a colon are below 60.";
            return false;
        }
    }

    // The row is chosen by the number of fields, so the last field is always seconds. The zeros
    // pad unused columns and are never divided by.
    static const std::int64_t kFieldUnits[3][3] = {
        {kUnitsPerSecond, 0, 0},
        {kUnitsPerMinute, kUnitsPerSecond, 0},
        {kUnitsPerHour, kUnitsPerMinute, kUnitsPerSecond},
    };
    // Starting from the fraction makes the overflow test below cover the whole sum. "1:02:03.25"
    // adds 36,000,000,000, 1,200,000,000 and 30,000,000 to 2,500,000, giving 37,232,500,000.
    std::int64_t units = FractionUnits(fraction);
    for (int i = 0; i < fieldCount; ++i) {
        const std::int64_t factor = kFieldUnits[fieldCount - 1][i];
        if (values[i] > (kMax - units) / factor) {
            *error = quoted + " is too large a time.";
            return false;
        }
        units += values[i] * factor;
    }
    *time = TimeArgument{TimeArgument::Unit::Time, units};
    return true;
}
