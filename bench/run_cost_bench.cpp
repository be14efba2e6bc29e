// A run's fixed cost inside the tool's process, part by part (bench/README.md adds what only a
// whole process shows: its start and its exit, with `wavwriter --help` against `dd --help`):
//   ModuleLoad      the writer's module loaded with LoadLibrary (mapped, relocated, its static
//                   constructors run), the writer made by its class factory, released, unloaded;
//   StreamingThread a thread started and joined, as the source's streaming thread is;
//   WholeRun        the tool's whole run (RunTrim, as `wavwriter --quiet` runs it) of 1 s near
//                   the start of a 60 s input (range:1) and of a whole 1 MiB input (range:0),
//                   the output removed between runs (not timed), so that each run makes it anew;
//   RunPhases       the run's steps through the tool's graph and writer, without the tool's
//                   checks and report, each timed on its own (counters, µs a run): the input
//                   opened, the module loaded and the writer made, the graph built, the output
//                   named, the writer connected, the graph started (paused, run: the streaming
//                   thread starts), the stream until its end, the stop (the thread joined, the
//                   output finished), the teardown (disconnected, released, the module unloaded).
// The output's own share (named, opened, finished) is OutputFixedCost of write_path_bench.
// Inputs and outputs lie in a folder of their own, under the system's temporary folder or
// ZELVO_BENCH_FIXED_DIR (e.g. a tmpfs); the inputs are in the page cache after the first run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tool/cli/Messages.h"
#include "tool/cli/Options.h"
#include "tool/output/RangeChecks.h"
#include "tool/run/RunTrim.h"
#include "tool/run/TrimGraph.h"
#include "tool/writer_client/WriterClient.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kBlockAlign = 4; // 16-bit stereo

// A folder of its own, removed at the end.
class CBenchFolder {
public:
    CBenchFolder()
    {
        const char *place = std::getenv("ZELVO_BENCH_FIXED_DIR");
        path = std::filesystem::path(place ? place : std::filesystem::temp_directory_path().string()) /
               ("zelvo-run-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~CBenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    CBenchFolder(const CBenchFolder &) = delete;
    CBenchFolder &operator=(const CBenchFolder &) = delete;

    std::string File(const char *name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

void PutLittleEndian(std::ofstream &file, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A canonical 16-bit stereo 44.1 kHz WAV file of dataBytes of noise.
bool MakeInput(const std::string &path, std::uint32_t dataBytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write("RIFF", 4);
    PutLittleEndian(file, 36 + dataBytes, 4);
    file.write("WAVEfmt ", 8);
    PutLittleEndian(file, 16, 4);
    PutLittleEndian(file, 1, 2); // PCM
    PutLittleEndian(file, 2, 2);
    PutLittleEndian(file, kRate, 4);
    PutLittleEndian(file, kRate * kBlockAlign, 4);
    PutLittleEndian(file, kBlockAlign, 2);
    PutLittleEndian(file, 16, 2);
    file.write("data", 4);
    PutLittleEndian(file, dataBytes, 4);
    std::vector<char> noise(dataBytes);
    std::uint32_t state = 12345;
    for (char &byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    return static_cast<bool>(file);
}

// The tool's options for the arguments after the program name, with the module the build
// made and --quiet; false when they do not parse.
bool ToolOptions(std::vector<std::string> arguments, Options *options)
{
    arguments.insert(arguments.begin(), {"--quiet", "--module", ZELVO_BENCH_MODULE});
    std::string error;
    return ParseOptions(arguments, options, &error);
}

void ModuleLoad(benchmark::State &state)
{
    Options options;
    ToolOptions({"-", "out.wav"}, &options);
    for (auto _ : state) {
        WriterClient writer;
        std::string sentence;
        if (!writer.Create(options, &sentence)) {
            state.SkipWithError(sentence.c_str());
            break;
        }
    }
}

BENCHMARK(ModuleLoad)->Unit(benchmark::kMicrosecond);

void StreamingThread(benchmark::State &state)
{
    for (auto _ : state) {
        std::thread streamer([] {});
        streamer.join();
    }
}

BENCHMARK(StreamingThread)->Unit(benchmark::kMicrosecond);

void WholeRun(benchmark::State &state)
{
    const bool shortRange = state.range(0) != 0;
    const CBenchFolder folder;
    const std::string input = folder.File("input.wav");
    const std::string output = folder.File("out.wav");
    // 60 s of audio, or 1 MiB of file in whole frames.
    const std::uint32_t dataBytes = shortRange ? 60 * kRate * kBlockAlign : (1048576 - 44) / kBlockAlign * kBlockAlign;
    Options options;
    std::vector<std::string> arguments{input, output};
    if (shortRange)
        arguments.insert(arguments.begin(), {"--start", "10", "--stop", "11"});
    if (!MakeInput(input, dataBytes) || !ToolOptions(arguments, &options)) {
        state.SkipWithError("the input cannot be made");
        return;
    }
    for (auto _ : state) {
        Console console(true);
        if (RunTrim(options, console) != 0) {
            state.SkipWithError("the run failed");
            break;
        }
        state.PauseTiming();
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
        state.ResumeTiming();
    }
}

BENCHMARK(WholeRun)->ArgName("range")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The time of each step of a run, added up over the iterations.
class CPhaseClock {
public:
    explicit CPhaseClock(benchmark::State &state) : state(state) {}

    // Ends the step begun at the last mark (or the clock's start), as the named one.
    void Mark(const char *phase)
    {
        const auto now = std::chrono::steady_clock::now();
        state.counters[phase] += std::chrono::duration<double, std::micro>(now - last).count();
        last = now;
    }
    void Restart() { last = std::chrono::steady_clock::now(); }

private:
    benchmark::State &state;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// One run through the tool's graph and writer; false with *sentence when a step fails.
bool RunInPhases(const Options &options, CPhaseClock &clock, std::string *sentence)
{
    const std::unique_ptr<TrimGraph> graph = MakeTrimGraph();
    if (!graph->OpenInput(options, sentence))
        return false;
    clock.Mark("1_input");
    WriterClient writer;
    struct Teardown {
        TrimGraph &graph;
        ~Teardown() { graph.TearDown(); }
    } teardown{*graph};
    if (!writer.Create(options, sentence) || !graph->LearnFormat(writer, sentence))
        return false;
    clock.Mark("2_module");
    const StreamFormat &format = graph->Format();
    ResolvedRange range;
    if (ResolveRange(options.range, format.samplesPerSec, graph->Frames(), &range) != RangeProblem::None) {
        *sentence = "the range cannot be resolved";
        return false;
    }
    writer.SetRange(range);
    const StreamEnd end = graph->PlanStream(writer, &range);
    const StreamPlan plan{StreamBytesToConsume(range, format, end.inputFrames), 44};
    if (!graph->Build(writer, plan, sentence))
        return false;
    clock.Mark("3_graph");
    if (!writer.SetOutput(options.output, false, sentence))
        return false;
    clock.Mark("4_name");
    if (FAILED(graph->Connect())) {
        *sentence = "the writer cannot be connected";
        return false;
    }
    clock.Mark("5_connect");
    HRESULT failure = graph->Start(sentence);
    clock.Mark("6_start");
    while (SUCCEEDED(failure) && !graph->WaitForEnd(200, &failure)) {
    }
    clock.Mark("7_stream");
    graph->Stop();
    clock.Mark("8_stop");
    if (FAILED(failure)) {
        *sentence = "the stream failed";
        return false;
    }
    return true;
}

void RunPhases(benchmark::State &state)
{
    const CBenchFolder folder;
    const std::string input = folder.File("input.wav");
    const std::string output = folder.File("out.wav");
    Options options;
    if (!MakeInput(input, 60 * kRate * kBlockAlign) ||
        !ToolOptions({"--start", "10", "--stop", "11", input, output}, &options)) {
        state.SkipWithError("the input cannot be made");
        return;
    }
    CPhaseClock clock(state);
    for (auto _ : state) {
        clock.Restart();
        {
            std::string sentence;
            if (!RunInPhases(options, clock, &sentence)) {
                state.SkipWithError(sentence.c_str());
                break;
            }
        }
        clock.Mark("9_teardown");
        state.PauseTiming();
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
        state.ResumeTiming();
    }
    for (auto &counter : state.counters)
        counter.second = benchmark::Counter(counter.second.value, benchmark::Counter::kAvgIterations);
}

BENCHMARK(RunPhases)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
