// A gate that holds a thread up inside a call until the test opens it, and lets the test wait
// until a thread waits there:
//
//   TestGate gate;
//   sink.SetOnWrite([&] { gate.Pass(); });    // every Write of the sink waits at the gate
//   ... start the streaming thread ...
//   ASSERT_TRUE(gate.WaitForArrivals(1));      // a Write is held
//   gate.Open();                               // it goes on, and so does every later one
//
// Both waits are bounded, a safety net against a hang, not a measure: a thread still held when
// its bound passes fails the test and goes on, and WaitForArrivals answers false. The gate
// opens when it goes, so declare it before whatever may still wait at it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

class TestGate {
public:
    TestGate() = default;
    ~TestGate() { Open(); }
    TestGate(const TestGate &) = delete;
    TestGate &operator=(const TestGate &) = delete;

    // Counts the caller in and waits until the gate is open.
    void Pass(std::chrono::milliseconds bound = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> hold(lock);
        ++arrivals;
        changed.notify_all();
        if (!changed.wait_for(hold, bound, [&] { return open; }))
            ADD_FAILURE() << "a thread was held at the gate for " << bound.count()
                          << " ms: the test never opened it";
    }

    // Waits until count threads have come to the gate, open or not.
    bool WaitForArrivals(int count, std::chrono::milliseconds bound = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, bound, [&] { return arrivals >= count; });
    }

    void Open()
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            open = true;
        }
        changed.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int arrivals = 0;
    bool open = false;
};
