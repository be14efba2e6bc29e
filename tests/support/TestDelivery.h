// Sample delivery from the test source: what to deliver (Delivery), what came of it
// (DeliveryResult), and CTestStreamer, the source's streaming thread, which delivers through
// the output pin's connection as an upstream filter does.
//
// For each chunk: the allocator's GetBuffer (blocking), copy, SetActualDataLength, times from
// the byte position at the connection's byte rate, sync point, discontinuity on the first,
// Receive, Release. It stops at the first failure or the first Receive answer other than S_OK.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include <windows.h>

#include "tests/support/TestOutputPin.h"

struct Delivery {
    std::vector<BYTE> data; // cut into samples of chunkSize bytes, the last one may be shorter
    LONG chunkSize = 0;
    bool endOfStream = false; // EndOfStream from the streaming thread after the last sample
    bool repeat = false;      // start over after the last sample, until a failure or a stop
};

struct DeliveryResult {
    LONG samples = 0;           // samples that Receive answered with S_OK
    HRESULT result = S_OK;      // S_OK, or the failing GetBuffer's / the last Receive's answer
    HRESULT endOfStream = S_OK; // EndOfStream's answer when it was sent
};

class CTestStreamer {
public:
    // pin: the output pin whose connection the samples go through.
    explicit CTestStreamer(const CTestOutputPin &pin) : pin(pin) {}
    ~CTestStreamer() { Wait(); }
    CTestStreamer(const CTestStreamer &) = delete;
    CTestStreamer &operator=(const CTestStreamer &) = delete;

    // Starts a delivery on a thread of its own.
    void Start(Delivery delivery);
    // Waits for the delivery to end; its result (that of the last one when none runs).
    DeliveryResult Wait();
    // Asks the delivery to end after its current sample, without waiting.
    void RequestStop() { stopRequested = true; }
    // Ends the delivery after its current sample and waits for it.
    DeliveryResult Stop();

private:
    DeliveryResult Stream(const Delivery &delivery);

    const CTestOutputPin &pin;
    std::thread streaming;
    std::atomic<bool> stopRequested{false};
    DeliveryResult delivered;
};
