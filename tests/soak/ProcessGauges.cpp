/*
 * Measures the running process and judges whether its memory, handles or threads grow over a long
 * run. SampleProcess takes one reading with the platform's own means, and DriftWatch::Add compares
 * it with the first reading after the warm-up, keeping the largest rises. Describe puts the
 * resulting report into words and ExpectFlat holds it against the tolerances. Only rises count: a
 * reading below the baseline does not fail.
 */
#include "tests/soak/ProcessGauges.h"

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#endif

namespace {

#ifdef _WIN32
// The process's open handles, found one by one: the platform hands out handle values in steps
// of 4 from the lowest free one, so every open handle lies below the last 4,096 values that
// are all free. (Wine answers GetProcessHandleCount with 0.)
std::uint64_t OpenHandles()
{
    std::uint64_t open = 0;
    DWORD flags = 0;
    // A hit restarts the count of free values. With only 4 and 12 open, the scan counts two and
    // ends after probing 16396, the 4,096th free value after 12.
    for (std::uintptr_t value = 4, free = 0; free < 4096; value += 4) {
        // Only the call's success matters, as it fails for a value that is no open handle; the
        // flags are not used.
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++open;
            free = 0;
        } else {
            ++free;
        }
    }
    return open;
}

std::uint64_t ThreadsOfThisProcess()
{
    // A thread snapshot covers the whole system whatever process id is passed, hence the owner
    // check in the loop.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    std::uint64_t threads = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++threads;
    CloseHandle(snapshot);
    return threads;
}
#else
// The entries of a folder of /proc/self, without . and .. (and without the one the count
// itself opens, for /proc/self/fd).
std::uint64_t EntriesOf(const char *folder)
{
    DIR *dir = opendir(folder);
    if (!dir)
        return 0;
    std::uint64_t entries = 0;
    while (const dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++entries;
    closedir(dir);
    return entries;
}
#endif

}  // namespace

ProcessSample SampleProcess(std::uint64_t take)
{
    ProcessSample sample;
    sample.take = take;
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory))
        sample.residentBytes = memory.WorkingSetSize;
    sample.handles = OpenHandles();
    sample.threads = ThreadsOfThisProcess();
#else
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    // The first two fields of statm count pages: 2,560 resident pages of 4,096 bytes make
    // 10,485,760 bytes.
    if (statm >> size >> resident)
        sample.residentBytes = resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // The stream on statm is still open and counted too, but equally in each sample, so it cancels
    // out in the rises.
    sample.handles = EntriesOf("/proc/self/fd") - 1; // less the folder the count reads
    sample.threads = EntriesOf("/proc/self/task");
#endif
    return sample;
}

void DriftWatch::Add(const ProcessSample &sample)
{
    // With a warm-up of 150 and a sample every 7 takes, the one at 147 is dropped and the one at
    // 154 becomes the baseline.
    if (sample.take < warmUp)
        return;
    if (report.samples++ == 0)
        report.baseline = sample;
    // Signed, because an unsigned difference would turn a fall below the baseline into a huge
    // rise.
    const auto rise = [](std::uint64_t now, std::uint64_t then) {
        return static_cast<std::int64_t>(now) - static_cast<std::int64_t>(then);
    };
    // Strictly greater, so the take noted is the first that reached the peak.
    if (rise(sample.residentBytes, report.baseline.residentBytes) > report.residentRise) {
        report.residentRise = rise(sample.residentBytes, report.baseline.residentBytes);
        report.residentRiseAtTake = sample.take;
    }
    if (rise(sample.handles, report.baseline.handles) > report.handleRise) {
        report.handleRise = rise(sample.handles, report.baseline.handles);
        report.handleRiseAtTake = sample.take;
    }
    report.threadRise = std::max(report.threadRise, rise(sample.threads, report.baseline.threads));
}

std::string Describe(const DriftReport &drift)
{
    std::ostringstream text;
    text << drift.samples << " samples from take " << drift.baseline.take << ": resident "
         << drift.baseline.residentBytes / 1024 << " KiB, largest rise " << drift.residentRise / 1024 << " KiB (take "
         << drift.residentRiseAtTake << "); handles " << drift.baseline.handles << ", largest rise "
         << drift.handleRise << " (take " << drift.handleRiseAtTake << "); threads " << drift.baseline.threads << ", largest rise " << drift.threadRise;
    return text.str();
}

void ExpectFlat(const DriftReport &drift)
{
    // Resident memory is judged only where kResidentSizeCounts is set; handles and threads are
    // judged regardless.
    if (kResidentSizeCounts) {
        EXPECT_LE(drift.residentRise, kResidentTolerance);
    }
    EXPECT_LE(drift.handleRise, kHandleTolerance);
    EXPECT_LE(drift.threadRise, kThreadTolerance);
}
