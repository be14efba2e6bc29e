// The tool's source filter, CToolSource: its output pin feeds the writer's input pin exactly
// as a DirectShow output pin does, in the graph both join: natively the host graph
// (host/HostGraph.h), on Windows the system's filter graph manager.
//
// Connection: IPin::Connect on the source's pin runs ReceiveConnection on the writer's input
// with the stream's WAVEFORMATEX, then the allocator the base classes' output pin decides
// (CBaseOutputPin): two page-aligned buffers of whole frames, no larger than the stream, or
// what the input pin requires beyond that. Pause commits the allocator and starts the
// source's streaming thread: GetBuffer, read whole frames straight into the sample (the
// stream's first MiB at most 256 KiB a sample, then as much as the buffer holds), Receive,
// Release; whatever a read returns is delivered at once, so a live stream reaches the writer
// as it arrives. EndOfStream at the end of the input or of the bytes the run delivers. The
// thread stops at the first failed delivery (the writer that refused it raises EC_ERRORABORT),
// at a read error (raising EC_ERRORABORT through the graph's event sink, without the filter's
// lock, which a Stop holds while it waits for the thread), when told to stop reading (the
// writer's EC_COMPLETE, a signal: no EndOfStream then), or when the filter stops.
#pragma once

#include <functional>
#include <memory>

#include <windows.h>
#include <dshow.h>

#include "baseclasses/Streams.h"
#include "tool/cli/StreamFormat.h"

// Fills the buffer with whole frames, at most capacity bytes: the byte count, 0 at the end of
// the input, -1 after a read error.
using ReadFunction = std::function<long(BYTE *buffer, long capacity)>;
// Asked before each read and at the end of the input: false stops the reading, without an
// EndOfStream.
using KeepReadingFunction = std::function<bool()>;

// What the run streams.
struct StreamPlan {
    // The bytes the run delivers, 0 when unknown: the buffers are no larger, and the stream
    // ends after them.
    LONGLONG bytes = 0;
    // Where the stream's first byte lands in the output file (behind a WAV header). The first
    // sample is cut short so that the writes of all others start on a page of the file, where
    // the system copies them fastest.
    LONGLONG outputOffset = 0;
};

class CToolSource : public CBaseFilter {
public:
    // A new source with one reference, or null without memory.
    static CToolSource *Create(const StreamFormat &format, const StreamPlan &plan, ReadFunction read,
                               KeepReadingFunction keepReading);
    ~CToolSource() override;

    IPin *OutputPin();
    // The connection's media type: what the source offers (WAVE_FORMAT_EXTENSIBLE with the
    // stream's speaker mask and valid bits when it has either, else the plain PCM or float tag).
    const CMediaType &OfferedType() const;

    // Whether the streaming thread met a read error, and the failure of a delivery that ended
    // it (S_OK when none failed). Read once the filter has stopped.
    bool ReadFailed() const;
    HRESULT DeliveryFailure() const;

    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override;

private:
    class COutputPin;
    CToolSource();

    CCritSec stateLock;
    std::unique_ptr<COutputPin> pin;
};
