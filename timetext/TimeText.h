// A stream time (100 ns units) as text in the seconds form of the time syntax
// (TimeArgument.h): whole seconds and as many fraction digits as the time needs, exactly.
// 15,000,000 is "1.5", 0 is "0", 1 is "0.0000001"; a negative time gets a minus sign
// ("-2.25"), which the parser refuses.
#pragma once

#include <cstdint>
#include <string>

std::string SecondsText(std::int64_t units);
