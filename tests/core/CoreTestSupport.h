// What the core's tests (and the write path's fuzzer) share: access to the core's private
// counters and offsets, a sink that records every call, a counter of range ends, and the
// tests' stream (TestStream.h). The WAV files the core writes are read back with TestWav
// (tests/support); CoreFixture.h connects the core and feeds it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "TestStream.h"
#include "WavWriterCore.h"

struct CoreTestAccess {
    static LONGLONG StartByte(const CWavWriterCore &core) { return core.startByte; }
    static LONGLONG StopByte(const CWavWriterCore &core) { return core.stopByte; }
    static bool RangeDone(const CWavWriterCore &core) { return core.rangeDone != FALSE; }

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
        if (core.file.IsOpen())
            core.SeekToDataEnd(written);
    }
};

// A host sink that records what the writer calls and answers with the results it is given.
// The test owns the first reference; the writer adds its own.
class CRecordingSink : public IWavWriterSink {
public:
    struct OpenCall {
        LONG mode;
        std::wstring name;
        bool nameIsBstr; // SysStringLen agrees with the characters
    };

    HRESULT openResult = S_OK;
    HRESULT writeResult = S_OK;
    HRESULT closeResult = S_OK;

    std::vector<OpenCall> opens;
    std::vector<BYTE> bytes;       // every byte of every Write, in order
    std::vector<LONG> writeCounts; // the count of each Write
    bool donePresetToZero = true;  // every Write found its out-variable at 0
    int closes = 0;
    int otherCalls = 0;            // methods the writer never calls
    LONG references = 1;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IWavWriterSink) {
            *ppv = static_cast<IWavWriterSink *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--references); }

    STDMETHODIMP SetFormat(const WAVEFORMATEX *) override { return Other(); }
    STDMETHODIMP GetFormat(WAVEFORMATEX *) override { return Other(); }
    STDMETHODIMP Open(LONG mode, BSTR name) override
    {
        const std::wstring text = name ? std::wstring(name) : std::wstring();
        opens.push_back({mode, text, name && SysStringLen(name) == text.size()});
        return openResult;
    }
    STDMETHODIMP Seek(LONGLONG, DWORD, LONGLONG *) override { return Other(); }
    STDMETHODIMP Tell(LONGLONG *) override { return Other(); }
    STDMETHODIMP Read(LONG, BYTE *, LONG *) override { return Other(); }
    STDMETHODIMP Flush() override { return Other(); }
    STDMETHODIMP Write(LONG count, const BYTE *data, LONG *done) override
    {
        donePresetToZero = donePresetToZero && *done == 0;
        *done = -1; // the writer must not care
        writeCounts.push_back(count);
        if (SUCCEEDED(writeResult))
            bytes.insert(bytes.end(), data, data + count);
        return writeResult;
    }
    STDMETHODIMP Close() override
    {
        ++closes;
        return closeResult;
    }

private:
    HRESULT Other()
    {
        ++otherCalls;
        return E_NOTIMPL;
    }
};

// An object a host might pass that is no sink.
class CNotASink : public IUnknown {
public:
    LONG references = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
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
            closesAtEnd = sink->closes;
    }
    int ends = 0;
    int closesAtEnd = -1;

private:
    const CRecordingSink *sink;
};
