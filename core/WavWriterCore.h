// The writer's state and its core operations: the time range and its byte offsets, the
// write path with its counters, the WAV output file and the host sink. The COM object
// (CWavWriter) owns one; the filter and the input pin reach the writer through it.
#pragma once

#include <atomic>

#include <windows.h>

#include "CritSec.h"
#include "WavWriterInterfaces.h"

// The connection's audio format as the writer keeps it: the header of the WAV file is built
// from these values alone.
struct AudioFormat {
    LONG channels = 2;
    LONG bitsPerSample = 16;
    LONG samplesPerSec = 44100;
    WORD formatTag = WAVE_FORMAT_PCM; // WAVE_FORMAT_PCM or WAVE_FORMAT_IEEE_FLOAT
};

// Told by Write when a buffer has passed the end of the range and the output is finished;
// the filter raises EC_COMPLETE in its graph.
class CRangeEndHandler {
public:
    virtual void OnRangeEnd() = 0;

protected:
    ~CRangeEndHandler() = default;
};

class CWavWriterCore {
public:
    CWavWriterCore();
    // Releases what is still held (the sink, the file name, a file whose finish failed)
    // without finishing the output: the owner calls Finish first.
    ~CWavWriterCore();
    CWavWriterCore(const CWavWriterCore &) = delete;
    CWavWriterCore &operator=(const CWavWriterCore &) = delete;

    // The filter lock (the filter's state lock, the pin's lock, and the guard of all state
    // here) and the receive lock of the streaming calls. When both are held, receiveLock was
    // taken first.
    CCritSec filterLock;
    CCritSec receiveLock;

    // Who is told of the end of the range (the filter); null: nobody.
    void SetRangeEndHandler(CRangeEndHandler *handler);

    // The connection's format; called by the input pin with the filter lock held.
    void SetFormat(const AudioFormat &format);
    AudioFormat Format() const;

    // Turns the time range into byte offsets of the stream for the current format:
    // S_OK, or E_UNEXPECTED for a start after a set stop.
    HRESULT ComputeRange();
    // Opens the output target: the file (placeholder header) or the host sink.
    HRESULT OpenOutput();
    // Takes one buffer of sample bytes: trims it to the range and delivers it.
    HRESULT Write(const BYTE *data, LONG length);
    // Writes the header for the current format and data size at the file's position.
    HRESULT WriteHeader();
    // Completes the output: final header and close (an empty output is deleted), or the
    // sink's Close. Nothing is left to finish afterwards.
    HRESULT Finish();

    // The output file's name, as IFileSinkFilter::SetFileName stores it: the result is S_OK
    // when the file could be created (empty), otherwise a failure HRESULT.
    HRESULT SetFileName(LPCWSTR name);
    // The stored name (null if none); valid while the filter lock is held.
    LPCWSTR FileName() const;
    // Creates the file of the stored name, empty, and closes it again.
    HRESULT TryCreateFile();

    // Installs the host sink (null: none). The result is that of QueryInterface.
    HRESULT SetSink(IUnknown *sink);

    // The range in 100 ns units; no lock, indivisible 64-bit accesses.
    void SetStartTime(REFERENCE_TIME time);
    REFERENCE_TIME StartTime() const;
    void SetStopTime(REFERENCE_TIME time);
    REFERENCE_TIME StopTime() const;

    // Bytes of the stream consumed so far; no lock, an indivisible 64-bit read.
    LONGLONG StreamPosition() const;
    // Bytes delivered to the current output.
    LONGLONG BytesWritten() const;

private:
    friend struct CoreTestAccess; // tests start the counters near the header's limit

    // Implementation fields are the core's own to choose.
};
