// Planned failures of the file calls and of the allocations. The counts are atomic so that an unplanned call costs
// one increment; the plans are looked at, under the lock, only while some are pending.
#include "file_faults.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace standin {
namespace {

constexpr std::size_t fileCallKinds = static_cast<std::size_t>(FileCall::DeleteFileW) + 1;

struct Plan {
    FileCall call;
    int nth;
    DWORD error;
    DWORD partial;
};

std::mutex planLock;
std::vector<Plan> plans;
std::atomic<bool> anyPlanned{false};
std::array<std::atomic<int>, fileCallKinds> counts{};

std::vector<int> failingAllocations;
std::atomic<bool> anyAllocationPlanned{false};
std::atomic<int> allocations{0};

std::atomic<int> &CountOf(FileCall call) { return counts[static_cast<std::size_t>(call)]; }

} // namespace

void FailNthCall(FileCall call, int nth, DWORD error, DWORD partial)
{
    std::lock_guard<std::mutex> hold(planLock);
    plans.push_back({call, nth, error, partial});
    anyPlanned = true;
}

void ClearFaults()
{
    std::lock_guard<std::mutex> hold(planLock);
    plans.clear();
    anyPlanned = false;
    for (auto &count : counts)
        count = 0;
    failingAllocations.clear();
    anyAllocationPlanned = false;
    allocations = 0;
}

int CallCount(FileCall call) { return CountOf(call).load(); }

PlannedFailure CountFileCall(FileCall call)
{
    const int number = ++CountOf(call);
    if (!anyPlanned.load())
        return {false, 0, 0};
    std::lock_guard<std::mutex> hold(planLock);
    for (const Plan &plan : plans)
        if (plan.call == call && plan.nth == number)
            return {true, plan.error, plan.partial};
    return {false, 0, 0};
}

void FailNthAllocation(int nth)
{
    std::lock_guard<std::mutex> hold(planLock);
    failingAllocations.push_back(nth);
    anyAllocationPlanned = true;
}

int AllocationCount() { return allocations.load(); }

bool AllocationFails()
{
    const int number = ++allocations;
    if (!anyAllocationPlanned.load())
        return false;
    std::lock_guard<std::mutex> hold(planLock);
    for (const int nth : failingAllocations)
        if (nth == number)
            return true;
    return false;
}

} // namespace standin
