// Runs a function when it goes out of scope, however the scope is left (an ASSERT that fails
// returns from the test at once): the release of what a test holds up on another thread.
//
//   const AtExit release{[&] { gate.Open(); source.WaitForDelivery(); }};
#pragma once

#include <functional>

struct AtExit {
    std::function<void()> run;
    ~AtExit() { run(); }
};
