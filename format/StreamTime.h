// Stream times count 100 ns units (REFERENCE_TIME): the one definition of a second for the
// core's range arithmetic and the tool's times. A constant only, so that any floor may
// include it.
#pragma once

#include <cstdint>

inline constexpr std::int64_t kUnitsPerSecond = 10'000'000;
