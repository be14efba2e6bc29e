// Many writers at once: 16 graphs on 16 threads in one process, each writer created from the
// module, each writing its own files from its own source with its own ranges, its runs started
// and stopped at moments drawn from a seeded generator (the seed is printed; ZELVO_SOAK_SEED
// repeats a run). Every run must reach its range's end and raise one EC_COMPLETE, and every
// file hold exactly its source's range. Natively the same runs under ThreadSanitizer
// (preset native-tsan).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <dshow.h>

#include "owners/ComPtr.h"
#include "tests/module/ModuleTestSupport.h"
#include "tests/soak/ProcessGauges.h"
#include "tests/soak/SoakScale.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestGraph.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWav.h"
#include "WavWriterInterfaces.h"

namespace {

constexpr int kWriters = 16;
// 16-bit stereo at 44.1 kHz (what the source's pin offers), in samples of 10 ms.
constexpr LONG kBytesPerSecond = 44100 * 4;
constexpr LONG kChunk = kBytesPerSecond / 100;
// Each run's source delivers this much, over and over until the stop: every range ends inside it.
constexpr size_t kDelivered = 40 * kChunk;

size_t BytesAt(REFERENCE_TIME time) { return static_cast<size_t>(time * 44100 / kUnitsPerSecond * 4); }

unsigned SeedOfThisRun()
{
    if (const char *given = std::getenv("ZELVO_SOAK_SEED"))
        return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

// One writer's graph on its own thread, its runs first .. first + count - 1.
void RecordRuns(const LoadedModule &module, int index, unsigned seed, int first, int count, const TempDir &dir)
{
    SCOPED_TRACE("writer " + std::to_string(index));
    std::mt19937 random(seed + static_cast<unsigned>(index * 1000003 + first));
    // Its own source: a stretch of the stream of its own.
    const std::vector<BYTE> stream = StreamBytes(static_cast<LONGLONG>(index) * 4099, kDelivered);
    const auto pause = [&](int most) {
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, most)(random)));
    };

    CTestSource source;
    CTestGraph graph;
    ComPtr<IBaseFilter> writer;
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(module.GetClassObject(CLSID_ZelvoWavWriter, IID_IClassFactory, factory.PutVoid()), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, writer.PutVoid()), S_OK);
    }
    ComPtr<IFileSinkFilter> name;
    ComPtr<IWavWriterConfig> config;
    ComPtr<IPin> input;
    ASSERT_EQ(writer->QueryInterface(IID_IFileSinkFilter, name.PutVoid()), S_OK);
    ASSERT_EQ(writer->QueryInterface(IID_IWavWriterConfig, config.PutVoid()), S_OK);
    ASSERT_EQ(writer->FindPin(L"Input", input.Put()), S_OK);
    ASSERT_EQ(graph.AddFilter(&source, L"Source"), S_OK);
    ASSERT_EQ(graph.AddFilter(writer.Get(), L"Writer"), S_OK);

    for (int run = first; run < first + count; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string file = dir.File("writer" + std::to_string(index) + "-run" + std::to_string(run) + ".wav");
        // A range of whole 10 ms steps inside the first 300 ms.
        const REFERENCE_TIME step = kUnitsPerSecond / 100;
        const REFERENCE_TIME start = step * std::uniform_int_distribution<int>(0, 10)(random);
        const REFERENCE_TIME stop = start + step * std::uniform_int_distribution<int>(1, 20)(random);
        ASSERT_EQ(name->SetFileName(Widen(file).c_str(), nullptr), S_OK);
        ASSERT_EQ(config->SetStartTime(start), S_OK);
        ASSERT_EQ(config->SetStopTime(stop), S_OK);
        // A new take: the input pin connected again, which opens the new file.
        if (run > first) {
            ASSERT_EQ(source.Disconnect(), S_OK);
        }
        ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), input.Get(), nullptr), S_OK);

        pause(5000); // the run starts at a moment of its own
        const size_t completions = graph.Count(EC_COMPLETE);
        ASSERT_EQ(graph.Run(), S_OK);
        source.StartDelivery({stream, kChunk, false, true});
        EXPECT_TRUE(graph.WaitForEvent(EC_COMPLETE, completions + 1, std::chrono::seconds(120)));
        pause(5000); // and stops at one of its own, while the source streams on
        EXPECT_EQ(graph.Stop(), S_OK);
        EXPECT_EQ(graph.Count(EC_COMPLETE), completions + 1) << "one EC_COMPLETE per run";
        EXPECT_EQ(graph.Count(EC_ERRORABORT), 0u);

        const TestWav wav = TestWav::Read(file);
        EXPECT_TRUE(wav.SizesMatch());
        EXPECT_TRUE(wav.data == std::vector<BYTE>(stream.begin() + static_cast<std::ptrdiff_t>(BytesAt(start)),
                                                  stream.begin() + static_cast<std::ptrdiff_t>(BytesAt(stop))))
            << file << ": " << wav.data.size() << " bytes";
        DeleteFileA(file.c_str());
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(ManyWriters, SixteenGraphsOnSixteenThreads)
{
    const unsigned seed = SeedOfThisRun();
    std::cout << "seed " << seed << " (ZELVO_SOAK_SEED=" << seed << " repeats these moments)" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    LoadedModule module;
    ASSERT_TRUE(module.Load());
    TempDir dir;
    const int runs = static_cast<int>(Scale().Count(100, 5000));
    const auto runAll = [&](int first, int count) {
        std::vector<std::thread> threads;
        for (int index = 0; index < kWriters; ++index)
            threads.emplace_back([&, index] { RecordRuns(module, index, seed, first, count, dir); });
        for (std::thread &thread : threads)
            thread.join();
    };
    // A first run of every writer, after which the process has what it keeps (a sanitizer's
    // thread of its own, the platform's).
    runAll(0, 1);
    const ProcessSample before = SampleProcess(0);
    if (!testing::Test::HasFailure())
        runAll(1, runs - 1);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
    // Every writer's thread, handle and file gone with it.
    const ProcessSample after = SampleProcess(static_cast<std::uint64_t>(runs) * kWriters);
    std::cout << runs * kWriters << " runs; handles " << before.handles << " before, " << after.handles
              << " after; threads " << before.threads << " before, " << after.threads << " after" << std::endl;
    EXPECT_LE(static_cast<std::int64_t>(after.handles) - static_cast<std::int64_t>(before.handles), kHandleTolerance);
    EXPECT_LE(static_cast<std::int64_t>(after.threads) - static_cast<std::int64_t>(before.threads), kThreadTolerance);
}

}  // namespace
