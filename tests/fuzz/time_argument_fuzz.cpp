// The command line's time parser with arbitrary text.
//
// Threat model: the user (or a script) passes any bytes as --start or --stop, NULs and
// non-ASCII included. The parser must neither crash nor overflow; it either refuses with a
// sentence, or returns a time that is not negative and that its own canonical spellings
// give back exactly: the value in seconds with seven fraction digits, the same in
// hh:mm:ss.fffffff, and a frame count followed by "s". Fraction digits past the seventh do
// not count, so one more "0" behind an accepted fraction, and any digit behind a fraction of
// seven digits or more, change nothing. Beside these properties a reference reads the
// documented forms with regular expressions, as differently from the parser as it can:
// whether a text is accepted, and its value, must agree with it. As a point of the input
// (--start, --stop) the same text is read alike, and behind one '-' as that time counted back
// from the end.
//
// Input layout: the whole input is the text of the argument, byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "timetext/TimeArgument.h"

namespace {

void Require(bool condition, const char *what, const std::string &text)
{
    if (!condition) {
        std::fprintf(stderr, "time parser: %s (text of %zu bytes)\n", what, text.size());
        std::abort();
    }
}

bool Parse(const std::string &text, TimeArgument *time)
{
    std::string error;
    const bool ok = ParseTimeArgument(text, time, &error);
    Require(ok || (!error.empty() && error.back() == '.'), "a refusal is a sentence", text);
    return ok;
}

std::string Padded(int64_t value, int digits)
{
    std::string text = std::to_string(value);
    return std::string(text.size() < size_t(digits) ? digits - text.size() : 0, '0') + text;
}

void CheckSpelling(const std::string &spelling, const TimeArgument &expected, const std::string &text)
{
    TimeArgument again;
    Require(Parse(spelling, &again), "a canonical spelling is accepted", text);
    Require(again == expected, "a canonical spelling gives the same time", text);
}

using Wide = unsigned __int128;

// A decimal field's value, saturated at 2^64, above any time (leading zeros add nothing).
Wide FieldValue(const std::string &digits)
{
    constexpr Wide kSaturated = Wide(1) << 64;
    Wide value = 0;
    for (char c : digits) {
        value = value * 10 + unsigned(c - '0');
        if (value > kSaturated)
            return kSaturated;
    }
    return value;
}

// The documented forms: "N" + "s" (frames); "[[hh:]mm:]ss[.fff]", where each field after the
// first is below 60 and the fraction counts to its 7th digit; ".fff" alone; all within 63 bits.
bool Reference(const std::string &text, TimeArgument *time)
{
    static const std::regex frames("([0-9]+)s");
    static const std::regex clock("(?:([0-9]+):)?(?:([0-9]+):)?([0-9]+)(?:\\.([0-9]+))?");
    static const std::regex fractionOnly("\\.([0-9]+)");
    constexpr Wide kMax = Wide(INT64_MAX);
    // No form has a character outside these; the expressions need not look (they are slow).
    if (text.find_first_not_of("0123456789:.s") != std::string::npos)
        return false;
    std::smatch match;
    if (std::regex_match(text, match, frames)) {
        const Wide count = FieldValue(match[1]);
        if (count > kMax)
            return false;
        *time = TimeArgument{TimeArgument::Unit::Frames, int64_t(count)};
        return true;
    }
    std::string fields[3]; // hours, minutes, seconds; empty when absent
    std::string fraction;
    if (std::regex_match(text, match, clock)) {
        // With one colon the first group is the minutes.
        if (match[1].matched && match[2].matched) {
            fields[0] = match[1];
            fields[1] = match[2];
        } else if (match[1].matched) {
            fields[1] = match[1];
        }
        fields[2] = match[3];
        fraction = match[4];
    } else if (std::regex_match(text, match, fractionOnly)) {
        fraction = match[1];
    } else {
        return false;
    }
    const bool hours = !fields[0].empty(), minutes = !fields[1].empty();
    const Wide h = FieldValue(fields[0]), m = FieldValue(fields[1]), sec = FieldValue(fields[2]);
    if ((hours && m >= 60) || (minutes && sec >= 60))
        return false;
    Wide units = ((h * 60 + m) * 60 + sec) * 10'000'000;
    fraction.resize(7, '0');
    units += FieldValue(fraction);
    if (units > kMax)
        return false;
    *time = TimeArgument{TimeArgument::Unit::Time, int64_t(units)};
    return true;
}

// The text as a point of the input: the same time from the start, or behind one '-' the time
// of the rest counted back from the end.
void CheckPoint(const std::string &text)
{
    TimeArgument point;
    std::string error;
    const bool ok = ParseTimePoint(text, &point, &error);
    Require(ok || (!error.empty() && error.back() == '.'), "a refusal of a point is a sentence", text);
    const bool fromEnd = !text.empty() && text[0] == '-';
    TimeArgument expected;
    const bool documented = Reference(fromEnd ? text.substr(1) : text, &expected);
    Require(ok == documented, ok ? "a point outside the documented forms is accepted" : "a documented point is refused",
            text);
    expected.fromEnd = fromEnd;
    if (ok)
        Require(point == expected, "the point differs from the documented forms'", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    CheckPoint(text);
    TimeArgument time;
    const bool ok = Parse(text, &time);

    TimeArgument expected;
    const bool documented = Reference(text, &expected);
    Require(ok == documented, ok ? "a text outside the documented forms is accepted" : "a documented time is refused",
            text);
    if (ok)
        Require(time == expected, "the value differs from the documented forms'", text);
    if (!ok)
        return 0;
    Require(time.value >= 0, "no negative time", text);

    if (time.unit == TimeArgument::Unit::Frames) {
        CheckSpelling(std::to_string(time.value) + "s", time, text);
        return 0;
    }
    const int64_t seconds = time.value / kUnitsPerSecond;
    const std::string fraction = Padded(time.value % kUnitsPerSecond, 7);
    CheckSpelling(std::to_string(seconds) + "." + fraction, time, text);
    CheckSpelling(std::to_string(seconds / 3600) + ":" + Padded(seconds / 60 % 60, 2) + ":" +
                      Padded(seconds % 60, 2) + "." + fraction,
                  time, text);

    const size_t point = text.rfind('.');
    if (point != std::string::npos && text.find(':', point) == std::string::npos) {
        CheckSpelling(text + "0", time, text);
        if (text.size() - point - 1 >= 7)
            CheckSpelling(text + "9", time, text);
    }
    return 0;
}
