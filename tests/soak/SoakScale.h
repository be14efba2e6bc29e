// How long the soak runs: the suite's size, which runs in a minute or two per target, or the
// long form (`--long`, or `--long=MINUTES` to keep taking takes until that many minutes have
// passed as well), which scripts/soak.sh runs for hours.
#pragma once

#include <chrono>
#include <cstdint>

struct SoakScale {
    bool longForm = false;
    std::chrono::minutes atLeast{0}; // the long form's take loop runs at least this long

    // The suite's count, or the long form's.
    std::uint64_t Count(std::uint64_t suite, std::uint64_t longCount) const { return longForm ? longCount : suite; }
};

// Set once by the program's main from its command line.
const SoakScale &Scale();
