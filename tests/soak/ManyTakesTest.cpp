// Many takes in one process: a host that loads the module once and records take after take,
// to files and to host sinks in turn, every tenth take failing somewhere. Between takes the
// process is sampled (resident memory, open handles or descriptors, threads), and no object of
// the module may be left alive; after a warm-up the samples must stay flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "tests/module/ModuleTestSupport.h"
#include "tests/soak/ProcessGauges.h"
#include "tests/soak/SoakScale.h"
#include "tests/soak/SoakTake.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"
#include "WavWriterInterfaces.h"

namespace {

// The suite's size runs in about a minute per target; the long form is what a recorder
// does in weeks.
#ifdef _WIN32
constexpr std::uint64_t kSuiteTakes = 1500, kLongTakes = 10000;
#else
constexpr std::uint64_t kSuiteTakes = 20000, kLongTakes = 100000;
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
    // As a COM runtime creates it: the class factory, asked anew for each writer.
    const WriterCreation create = [&](ComPtr<IBaseFilter> *writer) {
        ComPtr<IClassFactory> factory;
        const HRESULT hr = module.GetClassObject(CLSID_ZelvoWavWriter, IID_IClassFactory, factory.PutVoid());
        return FAILED(hr) ? hr : factory->CreateInstance(nullptr, IID_IBaseFilter, writer->PutVoid());
    };
    TempDir dir;
    const std::string file = dir.File("take.wav");

    const std::uint64_t takes = Scale().Count(kSuiteTakes, kLongTakes);
    const std::uint64_t warmUp = takes / 10;
    const std::uint64_t sampleEvery = std::max<std::uint64_t>(1, takes / 200);
    DriftWatch gauges(warmUp);
    const auto began = std::chrono::steady_clock::now();
    std::uint64_t take = 0;
    for (; take < takes || std::chrono::steady_clock::now() - began < Scale().atLeast; ++take) {
        RunTake(create, PlanOf(take, faults, file, fullDevice));
        EXPECT_EQ(module.CanUnloadNow(), S_OK) << "take " << take << " left an object of the module alive";
        if (testing::Test::HasFailure())
            break;
        if (take % sampleEvery == sampleEvery - 1)
            gauges.Add(SampleProcess(take + 1));
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{}) << "every take's file was removed";

    const DriftReport &drift = gauges.Report();
    std::cout << take << " takes in " << seconds.count() << " s; " << Describe(drift) << std::endl;
    ASSERT_GT(drift.samples, 10u);
    ExpectFlat(drift);
}

}  // namespace
