// The write path's cost: Write of the core beside a plain WriteFile loop of the same buffers,
// into files of the same folder, in the same run. Each round writes 4 MiB through either, into
// a file created anew, the two sides taking turns to go first; only the writes are timed.
// The iteration time is the core's; the counters give both sides' time per buffer and their
// ratio (core / plain) over the whole run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <windows.h>

#include "WavWriterCore.h"

namespace {

constexpr size_t kBytesPerRound = 4u << 20;

// A folder of its own under the system's temporary folder, removed at the end.
class CBenchFolder {
public:
    CBenchFolder()
        : path(std::filesystem::temp_directory_path() / ("zelvo-write-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~CBenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string File(const char *name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

using Clock = std::chrono::steady_clock;

double TimeCoreRound(CWavWriterCore &core, const std::vector<BYTE> &buffer, size_t writes)
{
    core.OpenOutput(); // the file anew, with its placeholder header
    const LONG length = static_cast<LONG>(buffer.size());
    const auto start = Clock::now();
    for (size_t i = 0; i < writes; ++i)
        core.Write(buffer.data(), length);
    const auto stop = Clock::now();
    core.Finish();
    return std::chrono::duration<double>(stop - start).count();
}

double TimePlainRound(const std::string &path, const std::vector<BYTE> &buffer, size_t writes)
{
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD length = static_cast<DWORD>(buffer.size());
    DWORD written = 0;
    const BYTE header[44] = {}; // the same bytes at the same offsets as the WAV file
    WriteFile(file, header, sizeof header, &written, nullptr);
    const auto start = Clock::now();
    for (size_t i = 0; i < writes; ++i)
        WriteFile(file, buffer.data(), length, &written, nullptr);
    const auto stop = Clock::now();
    CloseHandle(file);
    return std::chrono::duration<double>(stop - start).count();
}

void WriteBesidePlainLoop(benchmark::State &state)
{
    const CBenchFolder folder;
    const std::string corePath = folder.File("core.wav");
    const std::string plainPath = folder.File("plain.raw");
    const std::vector<BYTE> buffer(static_cast<size_t>(state.range(0)), 0x5A);
    const size_t writes = kBytesPerRound / buffer.size();

    CWavWriterCore core;
    const std::wstring name(corePath.begin(), corePath.end());
    if (FAILED(core.SetFileName(name.c_str()))) {
        state.SkipWithError("cannot create the output file");
        return;
    }

    double coreSeconds = 0, plainSeconds = 0;
    bool coreFirst = true;
    for (auto _ : state) {
        double coreRound = 0, plainRound = 0;
        if (coreFirst) {
            coreRound = TimeCoreRound(core, buffer, writes);
            plainRound = TimePlainRound(plainPath, buffer, writes);
        } else {
            plainRound = TimePlainRound(plainPath, buffer, writes);
            coreRound = TimeCoreRound(core, buffer, writes);
        }
        coreFirst = !coreFirst;
        coreSeconds += coreRound;
        plainSeconds += plainRound;
        state.SetIterationTime(coreRound);
    }
    const double buffers = static_cast<double>(writes) * static_cast<double>(state.iterations());
    state.counters["core_ns"] = coreSeconds / buffers * 1e9;
    state.counters["plain_ns"] = plainSeconds / buffers * 1e9;
    state.counters["ratio"] = coreSeconds / plainSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(writes * buffer.size()) * state.iterations());
}

BENCHMARK(WriteBesidePlainLoop)->RangeMultiplier(4)->Range(64, 64 << 10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
