/*
 * Streams a block of bytes through a pin's connection, cut into samples, on a thread of its own.
 * Start clears the stop flag and the old result and launches Stream, whose return value lands in
 * `delivered`; Wait joins the thread before reading it, so the result needs no lock. The atomic
 * stop flag is how other threads reach a delivery that is under way.
 */
#include "tests/support/TestDelivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "owners/ComPtr.h"
#include "tests/support/TestWav.h"

void CTestStreamer::Start(Delivery delivery)
{
    // Assigning to a joinable std::thread would call std::terminate. A delivery that has ended
    // stays joinable until it is joined, so call Wait or Stop between two Starts.
    if (streaming.joinable()) {
        ADD_FAILURE() << "a delivery is still running";
        Stop();
    }
    stopRequested = false;
    delivered = DeliveryResult{};
    streaming =
        std::thread([this, delivery = std::move(delivery)] { delivered = Stream(delivery); });
}

DeliveryResult CTestStreamer::Wait()
{
    if (streaming.joinable())
        streaming.join();
    return delivered;
}

DeliveryResult CTestStreamer::Stop()
{
    stopRequested = true;
    DeliveryResult result = Wait();
    // Cleared only after the join: any earlier and the thread could miss the request.
    stopRequested = false;
    return result;
}

DeliveryResult CTestStreamer::Stream(const Delivery &delivery)
{
    DeliveryResult result;
    if (delivery.data.empty() || delivery.chunkSize <= 0) {
        result.result = E_INVALIDARG;
        return result;
    }
    const std::optional<DeliveryPath> path = pin.Path();
    if (!path) {
        result.result = VFW_E_NOT_CONNECTED;
        return result;
    }
    const DWORD bytesPerSecond = path->bytesPerSecond;

    LONGLONG position = 0;
    do {
        for (size_t offset = 0; offset < delivery.data.size(); offset += delivery.chunkSize) {
            if (stopRequested)
                return result;
            // 10 bytes in chunks of 4 give lengths 4, 4 and 2.
            const LONG length = static_cast<LONG>(
                std::min<size_t>(delivery.chunkSize, delivery.data.size() - offset));
            ComPtr<IMediaSample> sample;
            HRESULT hr = path->allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0);
            if (SUCCEEDED(hr) && length > sample->GetSize())
                hr = VFW_E_BUFFER_OVERFLOW;
            BYTE *memory = nullptr;
            if (SUCCEEDED(hr))
                hr = sample->GetPointer(&memory);
            if (SUCCEEDED(hr)) {
                std::memcpy(memory, delivery.data.data() + offset, static_cast<size_t>(length));
                hr = sample->SetActualDataLength(length);
            }
            if (FAILED(hr)) {
                result.result = hr;
                return result;
            }
            if (bytesPerSecond) {
                // Both times come from the running byte position, not from added durations, so
                // rounding never builds up and each stop is the next start. At 176400 bytes a
                // second, 17640 bytes at position 17640 span 0.1 s to 0.2 s. A repeat goes on
                // counting.
                REFERENCE_TIME start = position * kUnitsPerSecond / bytesPerSecond;
                REFERENCE_TIME stop = (position + length) * kUnitsPerSecond / bytesPerSecond;
                sample->SetTime(&start, &stop);
            }
            sample->SetSyncPoint(TRUE);
            sample->SetDiscontinuity(position == 0);
            hr = path->memInput->Receive(sample.Get());
            if (hr != S_OK) {
                result.result = hr;
                return result;
            }
            ++result.samples;
            position += length;
        }
    } while (delivery.repeat && !stopRequested);
    if (delivery.endOfStream && !stopRequested)
        result.endOfStream = path->input->EndOfStream();
    return result;
}
