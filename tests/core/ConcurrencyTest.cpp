// The host's threads beside the streaming thread: the position and the times are read and set
// without the lock while Write runs, and a Finish from the host waits for a Write in progress.
// Under ThreadSanitizer these also show that every access is either indivisible or locked.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/core/CoreTestSupport.h"

namespace {

constexpr int kBuffers = 2000;
constexpr LONG kLength = 64;

TEST(Concurrency, ThePositionOnlyGrowsWhileTheStreamRuns)
{
    CRecordingSink sink;
    CWavWriterCore core;
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    const std::vector<BYTE> buffer = StreamBytes(0, kLength);
    std::atomic<bool> streaming{true};

    std::thread stream([&] {
        for (int i = 0; i < kBuffers; ++i)
            core.Write(buffer.data(), kLength);
        streaming = false;
    });
    LONGLONG last = 0;
    bool grewOnly = true;
    for (REFERENCE_TIME time = 0; streaming; ++time) {
        const LONGLONG position = core.StreamPosition();
        grewOnly = grewOnly && position >= last && position % kLength == 0;
        last = position;
        core.SetStopTime(time); // takes effect only at the next connection
        grewOnly = grewOnly && core.StopTime() == time;
        std::this_thread::yield(); // the streaming thread needs the cores too
    }
    stream.join();
    EXPECT_TRUE(grewOnly);
    EXPECT_EQ(core.StreamPosition(), LONGLONG{kBuffers} * kLength);
    EXPECT_EQ(sink.Bytes().size(), size_t{kBuffers} * kLength);
}

TEST(Concurrency, AFinishFromTheHostEndsTheStreamBetweenTwoWrites)
{
    CRecordingSink sink;
    CWavWriterCore core;
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    const std::vector<BYTE> buffer = StreamBytes(0, kLength);

    std::thread stream([&] {
        for (int i = 0; i < kBuffers; ++i)
            core.Write(buffer.data(), kLength);
    });
    while (core.StreamPosition() == 0)
        std::this_thread::yield();
    EXPECT_EQ(core.Finish(), S_OK);
    stream.join();
    EXPECT_EQ(sink.Closes(), 1);
    EXPECT_EQ(LONGLONG(sink.Bytes().size()), core.BytesWritten()) << "no write after the close";
    EXPECT_EQ(sink.References(), 1);
}

} // namespace
