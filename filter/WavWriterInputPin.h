// The writer's single input pin, "Input": every byte of audio enters the writer through it.
// At connection it accepts only formats the output can take, copies the format into the
// writer and prepares the output; while connected it takes no other type. Each sample's bytes
// go to the writer's Write, and a sample it cannot take raises EC_ERRORABORT; end of stream, or
// the end of the range, raises EC_COMPLETE through the filter once per run and leaves the
// output open.
#pragma once

#include <atomic>

#include <windows.h>
#include <dshow.h>

#include "baseclasses/Streams.h"
#include "core/WavWriterCore.h"
#include "filter/StorableFormat.h"

class CWavWriterFilter;

class CWavWriterInputPin : public CRenderedInputPin {
public:
    // The pin's lock is the writer's filter lock; Receive and EndOfStream take the writer's
    // receive lock first. phr receives a failure of the base class's construction.
    CWavWriterInputPin(CWavWriterFilter *filter, CWavWriterCore *writer, HRESULT *phr);

    // Unconnected: refuses, with VFW_E_TYPE_NOT_ACCEPTED, every type whose format the output
    // cannot take (see FormatNeeds). Connected: accepts the connection's own type only, so
    // QueryAccept answers S_FALSE for any other.
    HRESULT CheckMediaType(const CMediaType *type) override;
    // Stores the connection type and copies its format into the writer.
    HRESULT SetMediaType(const CMediaType *type) override;
    // Turns the time range into byte offsets for the new format and opens the output.
    HRESULT CompleteConnect(IPin *peer) override;

    STDMETHODIMP EndOfStream() override;
    // Acknowledged only: the range counts bytes, not times.
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    // A sample that carries a media type other than the connection's is refused with
    // VFW_E_INVALIDMEDIATYPE and not written: the output keeps one format.
    // A sample the writer cannot take (a write that fails: a full disk, the file's size limit,
    // a sink's failure; a sample of another type, one without memory) is refused with the
    // failure, which raises EC_ERRORABORT once per run.
    STDMETHODIMP Receive(IMediaSample *sample) override;
    STDMETHODIMP ReceiveCanBlock() override;
    // A new run from stopped may raise EC_ERRORABORT again.
    HRESULT Active() override;

    // The writer has reached the end of the range: the pin's end of stream for this run.
    // EC_COMPLETE is raised at once while running, otherwise by the next Run, and the end of
    // stream that follows raises nothing. Called with the filter lock held.
    void CompleteRange();

private:
    // What the writer's output asks of a format now; with the filter lock held.
    FormatNeeds Needs() const;
    // S_OK unless the sample carries a type other than the connection's; with the filter lock
    // held.
    HRESULT CheckSampleType(IMediaSample *sample);
    // The sample's bytes handed to the writer's Write, under the writer's locks.
    HRESULT Take(IMediaSample *sample);

    CWavWriterCore *const writer;
    // EC_ERRORABORT has been raised in this run; written by the streaming thread.
    std::atomic<bool> failureRaised{false};
};
