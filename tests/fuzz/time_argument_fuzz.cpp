// The command line's time parser with arbitrary text.
//
// Threat model: the user (or a script) passes any bytes as --start or --stop, NULs and
// non-ASCII included. The parser must neither crash nor overflow; it either refuses with a
// sentence, or returns a time that is not negative and that its own canonical spellings
// give back exactly: the value in seconds with seven fraction digits, the same in
// hh:mm:ss.fffffff, and a frame count followed by "s". Fraction digits past the seventh do
// not count, so one more "0" behind an accepted fraction, and any digit behind a fraction of
// seven digits or more, change nothing. A plain whole number of seconds is accepted exactly
// when its 100 ns units fit in 63 bits.
//
// Input layout: the whole input is the text of the argument, byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TimeArgument.h"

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

bool AllDigits(const std::string &text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The 100 ns units of a whole number of seconds, if they fit in 63 bits.
bool WholeSecondUnits(const std::string &digits, int64_t *units)
{
    unsigned __int128 value = 0;
    for (char c : digits) {
        value = value * 10 + unsigned(c - '0');
        if (value > uint64_t(INT64_MAX))
            return false;
    }
    value *= 10'000'000;
    if (value > uint64_t(INT64_MAX))
        return false;
    *units = int64_t(value);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    TimeArgument time;
    const bool ok = Parse(text, &time);

    if (AllDigits(text)) {
        int64_t units = 0;
        const bool fits = WholeSecondUnits(text, &units);
        Require(ok == fits, "whole seconds are accepted exactly when they fit", text);
        if (ok)
            Require(time.unit == TimeArgument::Unit::Time && time.value == units, "whole seconds", text);
    }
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
