// The soak program's entry: GoogleTest's own options, and `--long[=MINUTES]` (SoakScale.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/soak/SoakScale.h"

namespace {
SoakScale scale;
}

const SoakScale &Scale() { return scale; }

int main(int argc, char **argv)
{
    // GoogleTest takes its own options out of argv and lowers argc, so this has to come before the
    // loop, which refuses whatever it doesn't know.
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--long") == 0) {
            scale.longForm = true;
        } else if (std::strncmp(argv[i], "--long=", 7) == 0) {
            scale.longForm = true;
            // The 7 skips "--long=", so "--long=90" gives 90 minutes.
            scale.atLeast = std::chrono::minutes(std::strtol(argv[i] + 7, nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: %s [GoogleTest options] [--long[=MINUTES]]\n", argv[0]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
