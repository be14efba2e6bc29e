// Critical sections are recursive and exclusive between threads; each thread has its own last
// error.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The owner enters twice and leaves once: another thread that asks for the section meanwhile
// gets it only after the owner's last leave.
TEST(Sync, CriticalSectionIsRecursiveAndHeldUntilTheLastLeave)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    LeaveCriticalSection(&section);

    std::atomic<bool> released{false}, asking{false};
    bool enteredAfterRelease = false;
    std::thread other([&] {
        asking = true;
        EnterCriticalSection(&section);
        enteredAfterRelease = released;
        LeaveCriticalSection(&section);
    });
    while (!asking)
        std::this_thread::yield();
    // Give a wrongly free section time to let the other thread in.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    released = true;
    LeaveCriticalSection(&section);
    other.join();
    EXPECT_TRUE(enteredAfterRelease) << "the section was free while its owner still held it once";
    DeleteCriticalSection(&section);
}

// The threads meet through atomics only, yielding while they spin: a wait of the thread
// library (a condition variable, a join) may itself set the last error.
TEST(Sync, ThreadsHaveTheirOwnLastError)
{
    std::atomic<bool> otherSet{false}, mineSet{false};
    DWORD otherError = 0;
    std::thread worker([&] {
        SetLastError(ERROR_ACCESS_DENIED);
        otherSet = true;
        while (!mineSet)
            std::this_thread::yield();
        otherError = GetLastError();
    });
    while (!otherSet)
        std::this_thread::yield();
    SetLastError(ERROR_DISK_FULL);
    mineSet = true;
    const DWORD myError = GetLastError();
    worker.join();
    EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(myError, static_cast<DWORD>(ERROR_DISK_FULL));
}

} // namespace
