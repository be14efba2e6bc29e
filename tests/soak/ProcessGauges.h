// What a long-running host watches in its own process, sampled between takes: resident
// memory, open handles (natively the open file descriptors), threads. Natively read from
// /proc/self; on Windows from the platform's process information (under Wine its own
// accounting of the process).
//
//   DriftWatch drift(warmUp);
//   drift.Add(SampleProcess(take));   // every so many takes, thousands of takes
//   drift.Report();                   // the largest rise over the first sample after warm-up
#pragma once

#include <cstdint>
#include <string>

struct ProcessSample {
    std::uint64_t take = 0;          // takes done when sampled
    std::uint64_t residentBytes = 0; // resident memory
    std::uint64_t handles = 0;       // open handles (Windows) or file descriptors (native)
    std::uint64_t threads = 0;
};

// Resident memory may rise by this much over its value after the warm-up and no more.
// Freed memory stays with the allocator, in the arena of whichever thread freed it (each
// take's streaming thread is a new one), and the allocator gives pages back to the system in
// its own time, so the resident size moves by up to a few hundred KiB from sample to sample
// with nothing lost (the largest rise measured over 100,000 native takes and 10,000 under
// Wine is in tests/README.md). What a lost take keeps is larger: a writer with its pin,
// allocator, format and name is some KiB, a sample buffer 176 KiB, so a leak of any of them
// per take exceeds this within the suite's count.
inline constexpr std::int64_t kResidentTolerance = 2 * 1024 * 1024;
// Under the sanitizers the resident size says nothing of leaks: AddressSanitizer holds freed
// memory in its quarantine, ThreadSanitizer keeps memory of its own for every module it saw
// loaded (some 20 KiB per reload of the module); there LeakSanitizer's check at the exit
// stands in for it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentSizeCounts = false;
#else
inline constexpr bool kResidentSizeCounts = true;
#endif

// Handles and threads are counted exactly and the writer keeps none between takes. Natively
// nothing else opens a handle, so those may not rise at all; a thread may show one more: the
// kernel lists a thread just joined for a moment after the join returns (it wakes its joiner
// before its exit completes), which one sample in 14,034 of an hour's takes caught. Under
// Wine the platform itself opens a handle or starts a thread of its own now and then (one
// handle more than after the warm-up, seen in 10,000 takes), so one or two more are tolerated
// there. A handle or a thread left behind per take is hundreds within the suites' counts.
#ifdef _WIN32
inline constexpr std::int64_t kHandleTolerance = 2, kThreadTolerance = 1;
#else
inline constexpr std::int64_t kHandleTolerance = 0, kThreadTolerance = 1;
#endif

ProcessSample SampleProcess(std::uint64_t take);

// The largest rise of each gauge over its value in the first sample at or after `warmUp`
// takes, and where the largest resident rise was seen.
struct DriftReport {
    ProcessSample baseline;
    std::int64_t residentRise = 0;
    std::int64_t handleRise = 0;
    std::int64_t threadRise = 0;
    std::uint64_t residentRiseAtTake = 0;
    std::uint64_t handleRiseAtTake = 0; // where the handles first reached their largest rise
    size_t samples = 0; // samples after the warm-up
};

// The drift of the samples as they come, none of them kept: the gauges of a run of any length
// hold no more memory than those of a short one. (Kept, the 36,812 samples of an hour's native
// takes, one every 500, were 1,150 KiB, most of the largest resident rise that hour showed.)
class DriftWatch {
public:
    explicit DriftWatch(std::uint64_t warmUp) : warmUp(warmUp) {}
    // A sample of fewer than `warmUp` takes counts for nothing.
    void Add(const ProcessSample &sample);
    const DriftReport &Report() const { return report; }

private:
    std::uint64_t warmUp;
    DriftReport report;
};

// One line for the log: what was sampled, the baseline and the drift.
std::string Describe(const DriftReport &drift);

// The drift within the tolerances above (resident memory where the platform counts it).
void ExpectFlat(const DriftReport &drift);
