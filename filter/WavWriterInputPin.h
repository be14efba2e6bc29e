// The writer's single input pin, "Input": every byte of audio enters the writer through it.
// At connection it accepts only formats the WAV file can store, copies the format into the
// writer and prepares the output; each sample's bytes go to the writer's Write; end of stream
// raises EC_COMPLETE through the filter and leaves the output open.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "Streams.h"
#include "WavWriterCore.h"

class CWavWriterFilter;

class CWavWriterInputPin : public CRenderedInputPin {
public:
    // The pin's lock is the writer's filter lock; Receive and EndOfStream take the writer's
    // receive lock first. phr receives a failure of the base class's construction.
    CWavWriterInputPin(CWavWriterFilter *filter, CWavWriterCore *writer, HRESULT *phr);

    // Refuses, with VFW_E_TYPE_NOT_ACCEPTED, every type whose format cannot be stored.
    HRESULT CheckMediaType(const CMediaType *type) override;
    // Stores the connection type and copies its format (triple and tag) into the writer.
    HRESULT SetMediaType(const CMediaType *type) override;
    // Turns the time range into byte offsets for the new format and opens the output.
    HRESULT CompleteConnect(IPin *peer) override;

    STDMETHODIMP EndOfStream() override;
    // Acknowledged only: the range counts bytes, not times.
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    STDMETHODIMP Receive(IMediaSample *sample) override;
    STDMETHODIMP ReceiveCanBlock() override;

private:
    CWavWriterCore *const writer;
};
