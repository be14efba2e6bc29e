// The write path's cost: Write of the core (with its header updates, one a second of audio;
// in large-file mode 0 with the 44-byte header and in mode 1 with the 80-byte one) beside a
// plain write(2) loop, buffers of 4 KiB to 1 MiB, into files of the same folder, in the same
// run. Each side writes from a page-aligned buffer of its own allocation. Each round writes
// 16 MiB through either, into a file created anew, the two sides taking turns to go first;
// only the writes are timed. The iteration time is the core's; the counters give both sides'
// time per buffer and their ratio (core / plain) over the whole run, and the ratio of a plain
// loop that makes the same header updates to the plain loop (the updates' own cost). In flush
// mode 1 ("durable") the core flushes the data before each update and the header after it;
// the updating plain loop then makes the same two fdatasync calls, and a file of the core's
// is finished (its last flushes) outside the timed writes. With "gather" 1 the core's buffers
// are delivered as a pin delivers samples that fill their buffers (Delivery::MayGather): those
// shorter than 64 KiB are gathered and written 64 KiB at a time, and the round's last gathered
// bytes are written within the timed part.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <windows.h>

#include "core/WavWriterCore.h"

namespace {

constexpr size_t kBytesPerRound = 16u << 20;
constexpr size_t kPage = 4096;

// A buffer of its own allocation, aligned to a page.
class CAlignedBuffer {
public:
    CAlignedBuffer(size_t size, BYTE fill) : bytes(static_cast<BYTE *>(std::aligned_alloc(kPage, size))), size(size)
    {
        if (bytes)
            std::memset(bytes, fill, size);
    }
    ~CAlignedBuffer() { std::free(bytes); }
    CAlignedBuffer(const CAlignedBuffer &) = delete;
    CAlignedBuffer &operator=(const CAlignedBuffer &) = delete;

    const BYTE *Data() const { return bytes; }
    size_t Size() const { return size; }

private:
    BYTE *bytes;
    size_t size;
};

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

double TimeCoreRound(CWavWriterCore &core, const CAlignedBuffer &buffer, size_t writes, CWavWriterCore::Delivery delivery)
{
    core.OpenOutput(); // the file anew, with its placeholder header
    const LONG length = static_cast<LONG>(buffer.Size());
    const auto start = Clock::now();
    for (size_t i = 0; i < writes; ++i)
        core.Write(buffer.Data(), length, delivery);
    core.WriteGathered();
    const auto stop = Clock::now();
    core.Finish();
    return std::chrono::duration<double>(stop - start).count();
}

// The plain loop behind `headerBytes` leading bytes (44 or 80, the data at the same offsets
// as in the WAV file); with `updateEvery` > 0 it also rewrites them in place (one pwrite at
// offset 0) whenever that many more bytes have been written, as the core's header updates do,
// with `durable` between an fdatasync before and one after, as in flush mode 1.
double TimePlainRound(const std::string &path, const CAlignedBuffer &buffer, size_t writes, size_t headerBytes,
                      size_t updateEvery, bool durable = false)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const BYTE header[80] = {};
    bool written = ::write(file, header, headerBytes) == static_cast<ssize_t>(headerBytes);
    size_t sinceUpdate = 0;
    const auto start = Clock::now();
    for (size_t i = 0; i < writes; ++i) {
        written = ::write(file, buffer.Data(), buffer.Size()) == static_cast<ssize_t>(buffer.Size()) && written;
        sinceUpdate += buffer.Size();
        if (updateEvery && sinceUpdate >= updateEvery) {
            sinceUpdate = 0;
            written = (!durable || ::fdatasync(file) == 0) && written;
            written = ::pwrite(file, header, headerBytes, 0) == static_cast<ssize_t>(headerBytes) && written;
            written = (!durable || ::fdatasync(file) == 0) && written;
        }
    }
    const auto stop = Clock::now();
    ::close(file);
    return written ? std::chrono::duration<double>(stop - start).count() : -1;
}

void WriteBesidePlainLoop(benchmark::State &state)
{
    const CBenchFolder folder;
    const std::string corePath = folder.File("core.wav");
    const std::string plainPath = folder.File("plain.raw");
    const CAlignedBuffer coreBuffer(static_cast<size_t>(state.range(0)), 0x5A);
    const CAlignedBuffer plainBuffer(static_cast<size_t>(state.range(0)), 0x5A);
    if (!coreBuffer.Data() || !plainBuffer.Data()) {
        state.SkipWithError("cannot allocate the buffers");
        return;
    }
    const size_t writes = kBytesPerRound / coreBuffer.Size();

    // The large-file mode: 0, the 44-byte header; 1, the 80-byte RF64-ready one. The flush
    // mode: 0, none; 1, durable.
    const LONG mode = static_cast<LONG>(state.range(1));
    const LONG flush = static_cast<LONG>(state.range(2));
    const CWavWriterCore::Delivery delivery =
        state.range(3) == 1 ? CWavWriterCore::Delivery::MayGather : CWavWriterCore::Delivery::Now;
    const size_t headerBytes = mode == 1 ? 80 : 44;
    CWavWriterCore core;
    const std::wstring name(corePath.begin(), corePath.end());
    if (FAILED(core.SetLargeFileMode(mode)) || FAILED(core.SetFlushMode(flush)) ||
        FAILED(core.SetFileName(name.c_str()))) {
        state.SkipWithError("cannot create the output file");
        return;
    }

    const size_t bytesPerSecond = 176400; // the core's default format: 16-bit stereo at 44.1 kHz
    double coreSeconds = 0, plainSeconds = 0, updatingSeconds = 0;
    bool coreFirst = true;
    for (auto _ : state) {
        double coreRound = 0, plainRound = 0;
        if (coreFirst) {
            coreRound = TimeCoreRound(core, coreBuffer, writes, delivery);
            plainRound = TimePlainRound(plainPath, plainBuffer, writes, headerBytes, 0);
        } else {
            plainRound = TimePlainRound(plainPath, plainBuffer, writes, headerBytes, 0);
            coreRound = TimeCoreRound(core, coreBuffer, writes, delivery);
        }
        const double updatingRound =
            TimePlainRound(plainPath, plainBuffer, writes, headerBytes, bytesPerSecond, flush == ZELVO_FLUSH_DURABLE);
        if (plainRound < 0 || updatingRound < 0) {
            state.SkipWithError("the plain loop's writes failed");
            return;
        }
        updatingSeconds += updatingRound;
        coreFirst = !coreFirst;
        coreSeconds += coreRound;
        plainSeconds += plainRound;
        state.SetIterationTime(coreRound);
    }
    const double buffers = static_cast<double>(writes) * static_cast<double>(state.iterations());
    state.counters["core_ns"] = coreSeconds / buffers * 1e9;
    state.counters["plain_ns"] = plainSeconds / buffers * 1e9;
    state.counters["ratio"] = coreSeconds / plainSeconds;
    // What the header updates alone cost a bare loop: the same loop with them, over the plain one.
    state.counters["updates_ratio"] = updatingSeconds / plainSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(writes * coreBuffer.Size()) * state.iterations());
}

BENCHMARK(WriteBesidePlainLoop)
    ->ArgNames({"buffer", "mode", "flush", "gather"})
    ->ArgsProduct({benchmark::CreateRange(4 << 10, 1 << 20, 4), {0, 1}, {0}, {0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Gathered: the short buffers written 64 KiB at a time.
BENCHMARK(WriteBesidePlainLoop)
    ->ArgNames({"buffer", "mode", "flush", "gather"})
    ->ArgsProduct({benchmark::CreateRange(4 << 10, 1 << 20, 4), {0}, {0}, {1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Flush mode 1 on the folder's disk: two flushes a second of audio.
BENCHMARK(WriteBesidePlainLoop)
    ->ArgNames({"buffer", "mode", "flush", "gather"})
    ->ArgsProduct({{16 << 10, 256 << 10}, {0}, {1}, {0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The output's fixed cost per run, in a folder of its own (on the system's temporary folder, or
// ZELVO_BENCH_FIXED_DIR, e.g. a tmpfs): "name" the creation at SetFileName alone; "open" that
// and the connection's open with its placeholder header and the finish of an empty output
// (which deletes it); "second" all of it with one second of audio (176,400 bytes in one
// buffer, one header update) and its final header. Each iteration is one run of a new core.
void OutputFixedCost(benchmark::State &state)
{
    const char *place = std::getenv("ZELVO_BENCH_FIXED_DIR");
    const std::filesystem::path folder =
        std::filesystem::path(place ? place : std::filesystem::temp_directory_path().string()) /
        ("zelvo-fixed-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "out.wav").string();
    const std::wstring name(path.begin(), path.end());
    const CAlignedBuffer second(176400, 0x5A);
    const int steps = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CWavWriterCore core;
        bool done = SUCCEEDED(core.SetFileName(name.c_str()));
        if (steps >= 1)
            done = SUCCEEDED(core.ComputeRange()) && SUCCEEDED(core.OpenOutput()) && done;
        if (steps >= 2)
            done = SUCCEEDED(core.Write(second.Data(), static_cast<LONG>(second.Size()))) && done;
        done = SUCCEEDED(core.Finish()) && done;
        if (!done) {
            state.SkipWithError("the output failed");
            break;
        }
        state.PauseTiming();
        std::error_code ignored;
        std::filesystem::remove(path, ignored); // each run meets no file, as a new output does
        state.ResumeTiming();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

BENCHMARK(OutputFixedCost)->ArgName("steps")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
