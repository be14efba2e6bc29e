// The filter's and the pin's state that the graph's thread changes while another thread reads
// it: the name against QueryFilterInfo, the graph's event sink against NotifyEvent, the peer
// against ConnectedTo. Each pair runs on two threads at once, round after round; meant for
// ThreadSanitizer (the native-tsan preset), which sees an unguarded access even when the
// results look right, and each test also checks what the reading thread got.
//
// The reading thread yields after each call, and the changing thread never waits for it to
// be scheduled except where a round needs something of it (an event), so neither starves the
// other on a machine whose cores are all busy. The threads meet only through the objects
// under test (and, for the events, the graph): a handshake of their own between the calls
// would order the accesses and hide an unguarded one from ThreadSanitizer.
#include "tests/filter/WriterInGraph.h"

#include <atomic>
#include <condition_variable>
#include <cwchar>
#include <mutex>
#include <thread>

namespace {

constexpr int kRounds = 2000;

class SharedStateTest : public WriterInGraph {
protected:
    // Runs reader on a thread of its own, yielding after each call, from before the first of
    // the changer's rounds on this thread until they are done.
    template <class Reader, class Changer>
    void Race(Reader reader, Changer changer, int rounds = kRounds)
    {
        std::atomic<bool> started{false}, done{false};
        std::thread reading([&] {
            started = true;
            while (!done.load()) {
                reader();
                std::this_thread::yield();
            }
        });
        while (!started.load())
            std::this_thread::yield();
        for (int round = 0; round < rounds; ++round)
            changer(round);
        done = true;
        reading.join();
    }
};

// A name is replaced and freed while another thread copies it: the copy is always one whole
// name, never a mix or freed memory.
TEST_F(SharedStateTest, QueryFilterInfoWhileTheNameChanges)
{
    const wchar_t *const names[] = {L"Writer", L"A name much longer than the first one, to need a new block"};
    std::atomic<int> oddNames{0};
    Race(
        [&] {
            FILTER_INFO info{};
            if (writer.filter->QueryFilterInfo(&info) != S_OK)
                return;
            if (std::wcscmp(info.achName, names[0]) != 0 && std::wcscmp(info.achName, names[1]) != 0)
                ++oddNames;
            if (info.pGraph)
                info.pGraph->Release();
        },
        [&](int round) { EXPECT_EQ(writer.filter->JoinFilterGraph(&graph, names[round % 2]), S_OK); });
    EXPECT_EQ(oddNames.load(), 0);
}

// Events raised while the filter leaves the graph and joins it again: once JoinFilterGraph(NULL)
// has returned, no event of the filter reaches the graph any more. Each round the filter joins,
// waits for an event of the other thread, and leaves while that thread goes on raising events,
// until one of them finds the filter outside the graph; then that thread waits for the next
// round. So the events of a round are few, and each round has the two threads meet.
TEST_F(SharedStateTest, NotifyEventWhileTheFilterLeavesTheGraph)
{
    constexpr int kJoins = kRounds / 10;
    std::mutex roundLock;
    std::condition_variable roundStarted;
    int joins = 0; // rounds in which the filter has joined the graph
    std::atomic<int> lateEvents{0};
    std::thread raising([&] {
        for (int seen = 0; seen < kJoins;) {
            {
                std::unique_lock<std::mutex> hold(roundLock);
                roundStarted.wait(hold, [&] { return joins > seen; });
                seen = joins;
            }
            while (Filter()->NotifyEvent(EC_COMPLETE, S_OK, 0) == S_OK)
                std::this_thread::yield();
        }
    });
    for (int round = 0; round < kJoins; ++round) {
        EXPECT_EQ(writer.filter->JoinFilterGraph(&graph, L"Writer"), S_OK);
        const size_t joined = Completions();
        {
            const std::lock_guard<std::mutex> hold(roundLock);
            ++joins;
        }
        roundStarted.notify_one();
        EXPECT_TRUE(graph.WaitForEvent(EC_COMPLETE, joined + 1));
        EXPECT_EQ(writer.filter->JoinFilterGraph(nullptr, nullptr), S_OK);
        const size_t left = Completions();
        std::this_thread::yield();
        if (Completions() != left)
            ++lateEvents;
    }
    raising.join();
    EXPECT_EQ(lateEvents.load(), 0);
}

// The peer is asked for while the connection is undone and made again: ConnectedTo gives the
// source's pin with a reference of its own, or nothing; the source, which counts references,
// finds none left over when it goes.
TEST_F(SharedStateTest, ConnectedToWhileThePinDisconnects)
{
    const LONG held = source.References(); // the graph's
    std::atomic<int> strangers{0};
    Race(
        [&] {
            IPin *peer = nullptr;
            const HRESULT hr = writer.input->ConnectedTo(&peer);
            if (hr == S_OK) {
                if (peer != source.OutputPin())
                    ++strangers;
                peer->Release();
            } else if (hr != VFW_E_NOT_CONNECTED || peer) {
                ++strangers;
            }
        },
        [&](int) {
            ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
            ASSERT_EQ(source.Disconnect(), S_OK);
        });
    EXPECT_EQ(strangers.load(), 0);
    EXPECT_EQ(source.References(), held);
}

} // namespace
