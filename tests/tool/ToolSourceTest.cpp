// The tool's source filter in a graph with the writer: a read error is raised as
// EC_ERRORABORT even while the filter's lock is held (as a Stop holds it while it waits for the
// streaming thread), the bytes a read returns reach the writer in order, and the reads ask for
// quarter buffers through the stream's first MiB, whole buffers after it.
#include <algorithm>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/RecordingSink.h"
#include "tests/support/TestGate.h"
#include "tests/support/TestGraph.h"
#include "tests/support/TestWriter.h"
#include "tool/source/ToolSource.h"

namespace {

const StreamFormat kStereo{2, 16, 44100, false};

class ToolSourceTest : public ::testing::Test {
protected:
    // The source with the read given, joined to the graph and connected to the writer.
    void Connect(ReadFunction read)
    {
        ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
        source.Attach(CToolSource::Create(kStereo, StreamPlan{}, std::move(read), [] { return true; }));
        ASSERT_TRUE(source);
        ASSERT_EQ(graph.AddFilter(source.Get(), L"Source"), S_OK);
        ASSERT_EQ(graph.AddFilter(writer.filter.Get(), L"Writer"), S_OK);
        ASSERT_EQ(graph.ConnectDirect(source->OutputPin(), writer.input.Get(), &source->OfferedType()), S_OK);
    }

    TestGate gate;
    CRecordingSink sink;
    TestWriter writer;
    CTestGraph graph;
    ComPtr<CToolSource> source;
};

TEST_F(ToolSourceTest, AReadErrorIsRaisedWhileTheFilterLockIsHeld)
{
    Connect([this](BYTE *, long) {
        gate.Pass();
        return -1L;
    });
    ASSERT_EQ(graph.Pause(), S_OK);
    ASSERT_TRUE(gate.WaitForArrivals(1));
    {
        // Held as Stop holds it: the event must reach the graph all the same.
        const CAutoLock held(source->pStateLock());
        gate.Open();
        EXPECT_TRUE(graph.WaitForEvents({EC_ERRORABORT}, 1, std::chrono::seconds(10)));
    }
    EXPECT_EQ(graph.Stop(), S_OK);
    EXPECT_TRUE(source->ReadFailed());
    const std::vector<CHostGraph::Event> events = graph.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().param1, E_FAIL);
    graph.Disconnect(writer.input.Get());
    graph.Disconnect(source->OutputPin());
}

TEST_F(ToolSourceTest, WhatEachReadReturnsReachesTheWriterInOrder)
{
    std::vector<BYTE> delivered;
    int reads = 0;
    Connect([&](BYTE *buffer, long capacity) {
        if (reads == 3)
            return 0L; // the end of the input
        const long bytes = std::min(capacity, 4L * (reads + 1));
        for (long i = 0; i < bytes; ++i)
            buffer[i] = static_cast<BYTE>(delivered.size() + i);
        delivered.insert(delivered.end(), buffer, buffer + bytes);
        ++reads;
        return bytes;
    });
    ASSERT_EQ(graph.Pause(), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(graph.WaitForEvents({EC_COMPLETE}, 1, std::chrono::seconds(10)));
    EXPECT_EQ(graph.Stop(), S_OK);
    EXPECT_FALSE(source->ReadFailed());
    EXPECT_EQ(source->DeliveryFailure(), S_OK);
    EXPECT_EQ(sink.WriteCounts(), (std::vector<LONG>{4, 8, 12}));
    EXPECT_EQ(sink.Bytes(), delivered);
    graph.Disconnect(writer.input.Get());
    graph.Disconnect(source->OutputPin());
}

TEST_F(ToolSourceTest, TheFirstMebibyteIsReadInQuartersAndTheRestInWholeBuffers)
{
    // A stream of unknown length (no plan): the reads ask for 256 KiB until the first MiB is
    // in, then for whole buffers of 1 MiB.
    constexpr long kQuarter = 1L << 18;
    constexpr long kWhole = 1L << 20;
    std::vector<long> capacities;
    long total = 0;
    Connect([&](BYTE *buffer, long capacity) {
        if (total >= 3 * kWhole)
            return 0L; // the end of the input
        capacities.push_back(capacity);
        std::fill(buffer, buffer + capacity, static_cast<BYTE>(capacities.size()));
        total += capacity;
        return capacity;
    });
    ASSERT_EQ(graph.Pause(), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(graph.WaitForEvents({EC_COMPLETE}, 1, std::chrono::seconds(10)));
    EXPECT_EQ(graph.Stop(), S_OK);
    EXPECT_EQ(capacities, (std::vector<long>{kQuarter, kQuarter, kQuarter, kQuarter, kWhole, kWhole}));
    EXPECT_EQ(sink.WriteCounts(), (std::vector<LONG>{kQuarter, kQuarter, kQuarter, kQuarter, kWhole, kWhole}));
    EXPECT_EQ(sink.Bytes().size(), static_cast<size_t>(3 * kWhole));
    graph.Disconnect(writer.input.Get());
    graph.Disconnect(source->OutputPin());
}

} // namespace
