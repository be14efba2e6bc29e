// What the core's tests (and the write path's fuzzer) share: access to the core's private
// counters and offsets, an object that is no sink, a counter of range ends, and from
// tests/support the tests' sink (RecordingSink.h) and stream (TestStream.h). The WAV files
// the core writes are read back with TestWav (tests/support); CoreFixture.h connects the core
// and feeds it.
#pragma once

#include <windows.h>

#include "core/WavWriterCore.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestStream.h"

struct CoreTestAccess {
    static LONGLONG StartByte(const CWavWriterCore &core) { return core.startByte; }
    static LONGLONG StopByte(const CWavWriterCore &core) { return core.stopByte; }
    static bool RangeDone(const CWavWriterCore &core) { return core.rangeDone != FALSE; }
    // Bytes gathered and not yet written (and so not yet counted).
    static LONG Gathered(const CWavWriterCore &core) { return core.gathered; }

    // The byte offsets as ComputeRange would leave them.
    static void SetRange(CWavWriterCore &core, LONGLONG startByte, LONGLONG stopByte)
    {
        core.startByte = startByte;
        core.stopByte = stopByte;
        core.rangeDone = FALSE;
    }

    // Counters of an output that has already taken `written` bytes: an open file's position
    // stands behind them, as after that many bytes of writes.
    static void StartCountersAt(CWavWriterCore &core, LONGLONG position, LONGLONG written)
    {
        core.streamPosition = position;
        core.bytesWritten = written;
        if (core.file)
            core.SeekToDataEnd(written);
    }
};

// An object a host might pass that is no sink.
class CNotASink : public IUnknown {
public:
    LONG references = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--references); }
};

// Counts the range ends the core reports, and what the sink had seen by then.
class CRangeEndCounter : public CRangeEndHandler {
public:
    explicit CRangeEndCounter(const CRecordingSink *sink = nullptr) : sink(sink) {}
    void OnRangeEnd() override
    {
        ++ends;
        if (sink)
            closesAtEnd = sink->Closes();
    }
    int ends = 0;
    int closesAtEnd = -1;

private:
    const CRecordingSink *sink;
};
