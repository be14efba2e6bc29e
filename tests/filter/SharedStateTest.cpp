// The filter's and the pin's state that the graph's thread changes while another thread reads
// it: the name against QueryFilterInfo, the graph's event sink against NotifyEvent, the peer
// against ConnectedTo. Each pair runs on two threads at once, round after round; meant for
// ThreadSanitizer (the native-tsan preset), which sees an unguarded access even when the
// results look right, and each test also checks what the reading thread got.
#include "WriterInGraph.h"

#include <atomic>
#include <cwchar>
#include <thread>

namespace {

constexpr int kRounds = 2000;

class SharedStateTest : public WriterInGraph {
protected:
    // Runs reader on a thread of its own until the writer's rounds on this thread are done.
    template <class Reader, class Changer>
    void Race(Reader reader, Changer changer, int rounds = kRounds)
    {
        std::atomic<bool> done{false};
        std::thread reading([&] {
            while (!done.load())
                reader();
        });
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
// has returned, no event of the filter reaches the graph any more. Each round waits for an
// event while joined, so the two threads meet in every round.
TEST_F(SharedStateTest, NotifyEventWhileTheFilterLeavesTheGraph)
{
    std::atomic<int> lateEvents{0};
    Race([&] { Filter()->NotifyEvent(EC_COMPLETE, S_OK, 0); },
         [&](int) {
             EXPECT_EQ(writer.filter->JoinFilterGraph(&graph, L"Writer"), S_OK);
             const size_t joined = Completions();
             EXPECT_TRUE(graph.WaitForEvent(EC_COMPLETE, joined + 1));
             EXPECT_EQ(writer.filter->JoinFilterGraph(nullptr, nullptr), S_OK);
             const size_t left = Completions();
             std::this_thread::yield();
             if (Completions() != left)
                 ++lateEvents;
         },
         kRounds / 10);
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
