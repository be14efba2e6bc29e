// The tests' filter graph, CTestGraph: the host graph (host/HostGraph.h) with a wait for one
// event code that has a safety net against a hang:
//
//   CTestGraph graph;
//   graph.AddFilter(sourceFilter, L"Source");  graph.AddFilter(writerFilter, L"Writer");
//   graph.ConnectDirect(source.OutputPin(), writerInputPin, nullptr);
//   graph.Run();
//   ASSERT_TRUE(graph.WaitForEvent(EC_COMPLETE));
//   graph.Stop();
#pragma once

#include <chrono>

#include "host/HostGraph.h"

class CTestGraph : public CHostGraph {
public:
    // Waits until count events of the code have come; false when the time-out (a safety net
    // against a hang, not a measure) passes first.
    bool WaitForEvent(LONG code, size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return WaitForEvents({code}, count, timeout);
    }
};
