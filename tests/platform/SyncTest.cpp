// Critical sections are recursive and exclusive between threads; interlocked arithmetic loses
// no update.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

BOOL TryFromAnotherThread(CRITICAL_SECTION *section)
{
    BOOL entered = FALSE;
    std::thread other([&] {
        entered = TryEnterCriticalSection(section);
        if (entered)
            LeaveCriticalSection(section);
    });
    other.join();
    return entered;
}

TEST(Sync, CriticalSectionIsRecursiveAndHeldUntilTheLastLeave)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section)) << "the owner enters again";
    LeaveCriticalSection(&section);
    EXPECT_FALSE(TryFromAnotherThread(&section)) << "still held once";
    LeaveCriticalSection(&section);
    EXPECT_TRUE(TryFromAnotherThread(&section));
    DeleteCriticalSection(&section);
}

TEST(Sync, InterlockedCountsFromManyThreads)
{
    constexpr int threads = 8;
    constexpr int rounds = 20000;
    volatile LONG count = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                InterlockedIncrement(&count);
                InterlockedIncrement(&count);
                InterlockedDecrement(&count);
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(count, threads * rounds);
    EXPECT_EQ(InterlockedExchange(&count, 5), threads * rounds);
    EXPECT_EQ(count, 5);
}

TEST(Sync, CompareExchangeSwapsOnlyOnAMatch)
{
    volatile LONG value = 3;
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 4), 3);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 3), 3);
    EXPECT_EQ(value, 9);
}

// The threads meet through spinning on atomics only: a wait of the thread library may itself
// set the last error.
TEST(Sync, ThreadsHaveTheirOwnIdentifierAndLastError)
{
    const DWORD mine = GetCurrentThreadId();
    std::atomic<bool> otherSet{false}, mineSet{false};
    DWORD other = mine;
    DWORD otherError = 0;
    std::thread worker([&] {
        other = GetCurrentThreadId();
        SetLastError(ERROR_ACCESS_DENIED);
        otherSet = true;
        while (!mineSet)
            ;
        otherError = GetLastError();
    });
    while (!otherSet)
        ;
    SetLastError(ERROR_DISK_FULL);
    mineSet = true;
    const DWORD myError = GetLastError();
    worker.join();
    EXPECT_NE(other, mine);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(myError, static_cast<DWORD>(ERROR_DISK_FULL));
}

} // namespace
