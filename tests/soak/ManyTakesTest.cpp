// Many takes in one process: a host that loads the module once and records take after take,
// to files and to host sinks in turn, every tenth take failing somewhere. Between takes the
// process is sampled (resident memory, open handles or descriptors, threads), and no object of
// the module may be left alive; after a warm-up the samples must stay flat.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "ProcessGauges.h"
#include "SoakScale.h"
#include "SoakTake.h"
#include "TestFiles.h"
#include "TestWav.h"

namespace {

// The suite's size runs in about a minute per target; the long form is what a recorder
// does in weeks.
#ifdef _WIN32
constexpr std::uint64_t kSuiteTakes = 1500, kLongTakes = 10000;
#else
constexpr std::uint64_t kSuiteTakes = 20000, kLongTakes = 100000;
#endif

// Resident memory may rise by this much over its value after the warm-up and no more.
// Freed memory stays with the allocator, in the arena of whichever thread freed it (each
// take's streaming thread is a new one), and the allocator gives pages back to the system in
// its own time, so the resident size moves by up to a few hundred KiB from sample to sample
// with nothing lost (the largest rise measured over 100,000 native takes and 10,000 under
// Wine is in tests/README.md). What a lost take keeps is larger: a writer with its pin,
// allocator, format and name is some KiB, a sample buffer 176 KiB, so a leak of any of them
// per take exceeds this within the suite's count.
constexpr std::int64_t kResidentTolerance = 2 * 1024 * 1024;

// Handles and threads are counted exactly and the writer keeps none between takes. Natively
// nothing else opens any, so they may not rise at all; under Wine the platform itself opens a
// handle or starts a thread of its own now and then (one more handle, seen at one sample in
// 10,000 takes and gone again), so one or two more are tolerated there. A handle or a thread
// left behind per take is hundreds within the suite's count.
#ifdef _WIN32
constexpr std::int64_t kHandleTolerance = 2, kThreadTolerance = 1;
#else
constexpr std::int64_t kHandleTolerance = 0, kThreadTolerance = 0;
#endif

// The ways every tenth take fails, in turn: those this target can bring about here.
std::vector<TakeFault> Faults(bool haveDevices)
{
    std::vector<TakeFault> faults = {TakeFault::RefusedFormat, TakeFault::FailingSink};
#ifndef _WIN32
    faults.push_back(TakeFault::FailedWrite);
#endif
    if (haveDevices)
        faults.push_back(TakeFault::FullDisk);
    return faults;
}

// Where the take's range lies: a few different short ranges, all inside the 120 ms delivered.
TakePlan PlanOf(std::uint64_t take, const std::vector<TakeFault> &faults, const std::string &file,
                const std::string &fullDevice)
{
    TakePlan plan;
    plan.number = take;
    plan.start = static_cast<REFERENCE_TIME>(take % 5) * kUnitsPerSecond / 100;
    plan.stop = plan.start + kUnitsPerSecond * 3 / 100 + static_cast<REFERENCE_TIME>(take % 3) * kUnitsPerSecond / 100;
    plan.toSink = take % 2 == 1;
    plan.file = file;
    if (take % 10 == 9) {
        plan.fault = faults[(take / 10) % faults.size()];
        // Each fault where it can happen: a failing sink needs a sink, a failed write or a
        // full device a file.
        plan.toSink = plan.fault == TakeFault::FailingSink;
        if (plan.fault == TakeFault::FullDisk)
            plan.file = fullDevice;
    }
    return plan;
}

TEST(ManyTakes, LeaveTheProcessAsTheyFoundIt)
{
    const char *devices = std::getenv("ZELVO_DEVICE_DIR");
    const bool haveDevices = devices && std::filesystem::is_directory(devices);
    if (!haveDevices)
        std::cout << "no device nodes (ZELVO_DEVICE_DIR, made as root): no take fails on a full disk\n";
    const std::vector<TakeFault> faults = Faults(haveDevices);
    const std::string fullDevice = haveDevices ? std::string(devices) + "/full.wav" : std::string();

    LoadedModule module;
    ASSERT_TRUE(module.Load());
    TempDir dir;
    const std::string file = dir.File("take.wav");

    const std::uint64_t takes = Scale().Count(kSuiteTakes, kLongTakes);
    const std::uint64_t warmUp = takes / 10;
    const std::uint64_t sampleEvery = std::max<std::uint64_t>(1, takes / 200);
    std::vector<ProcessSample> samples;
    const auto began = std::chrono::steady_clock::now();
    std::uint64_t take = 0;
    for (; take < takes || std::chrono::steady_clock::now() - began < Scale().atLeast; ++take) {
        RunTake(module, PlanOf(take, faults, file, fullDevice));
        if (testing::Test::HasFailure())
            break;
        if (take % sampleEvery == sampleEvery - 1)
            samples.push_back(SampleProcess(take + 1));
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{}) << "every take's file was removed";

    const DriftReport drift = Drift(samples, warmUp);
    std::cout << take << " takes in " << seconds.count() << " s; " << Describe(drift) << std::endl;
    ASSERT_GT(drift.samples, 10u);
    EXPECT_LE(drift.residentRise, kResidentTolerance);
    EXPECT_LE(drift.handleRise, kHandleTolerance);
    EXPECT_LE(drift.threadRise, kThreadTolerance);
}

}  // namespace
