// The fault planner: planned failures by call and number, and the calls counted since the last
// ClearFaults. The counts are atomic so that an unplanned call costs one increment; the plans
// are looked at, under the lock, only while some are pending.
#include "standin/faults.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

namespace standin {
namespace {

constexpr std::size_t callKinds = static_cast<std::size_t>(Call::Allocation) + 1;

std::mutex planLock;
std::map<std::pair<Call, int>, PlannedFailure> plans;
std::atomic<bool> anyPlanned{false};
std::array<std::atomic<int>, callKinds> counts{};

std::atomic<int> &CountOf(Call call) { return counts[static_cast<std::size_t>(call)]; }

// A plan no call could carry is a fault of the test that makes it: the program stops, saying
// why, rather than run a test whose planned failure never happens. (An exception could not
// reach the test: the library keeps a C++ runtime of its own.)
[[noreturn]] void Refuse(const char *why)
{
    std::fprintf(stderr, "FailNthCall: %s\n", why);
    std::abort();
}

} // namespace

void FailNthCall(Call call, int nth, LONG error, DWORD partial)
{
    if (nth < 1)
        Refuse("calls are counted from 1");
    if (call == Call::Allocation && error != 0)
        Refuse("an allocation fails with null, not with an error");
    if (call != Call::Allocation && error == 0)
        Refuse("a failing call needs an error");
    if (partial != 0 && call != Call::WriteFile)
        Refuse("only a write reaches the file in part");
    std::lock_guard<std::mutex> hold(planLock);
    plans[{call, nth}] = PlannedFailure{true, error, partial};
    anyPlanned = true;
}

void ClearFaults()
{
    std::lock_guard<std::mutex> hold(planLock);
    plans.clear();
    anyPlanned = false;
    for (auto &count : counts)
        count = 0;
}

int CallCount(Call call) { return CountOf(call).load(); }

PlannedFailure CountCall(Call call)
{
    const int number = ++CountOf(call);
    if (!anyPlanned.load())
        return {false, 0, 0};
    std::lock_guard<std::mutex> hold(planLock);
    const auto planned = plans.find({call, number});
    return planned == plans.end() ? PlannedFailure{false, 0, 0} : planned->second;
}

} // namespace standin
