// What a long-running host watches in its own process, sampled between takes: resident
// memory, open handles (natively the open file descriptors), threads. Natively read from
// /proc/self; on Windows from the platform's process information (under Wine its own
// accounting of the process).
//
//   const ProcessSample before = SampleProcess();
//   ... thousands of takes ...
//   DriftReport drift = Drift(samples, warmUp);   // the largest rise over the first sample after warm-up
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProcessSample {
    std::uint64_t take = 0;          // takes done when sampled
    std::uint64_t residentBytes = 0; // resident memory
    std::uint64_t handles = 0;       // open handles (Windows) or file descriptors (native)
    std::uint64_t threads = 0;
};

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

DriftReport Drift(const std::vector<ProcessSample> &samples, std::uint64_t warmUp);

// One line for the log: what was sampled, the baseline and the drift.
std::string Describe(const DriftReport &drift);
