// The WAV writer object for tests: created as the module's class factory creates it
// (CWavWriter::CreateInstance, then IUnknown of the new object) and held through the
// interfaces a test uses, each with a reference of its own.
//
//   TestWriter writer;                         // or TestWriter writer(&outerObject);
//   writer.sink->SetFileName(name, nullptr);
//   source.Connect(writer.input.Get(), format);
//   writer.Reset();                            // every reference gone: the writer goes
#pragma once

#include <utility>

#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include "owners/ComPtr.h"
#include "writer/WavWriter.h"

// Asks object for iid: the interface with a reference, or an empty holder.
template <class Interface>
ComPtr<Interface> QueryAs(IUnknown *object, REFIID iid)
{
    ComPtr<Interface> result;
    object->QueryInterface(iid, result.PutVoid());
    return result;
}

class TestWriter {
public:
    // outer: the controlling object when the writer is aggregated; it gets the writer's
    // non-delegating IUnknown in `unknown`.
    explicit TestWriter(IUnknown *outer = nullptr)
    {
        HRESULT hr = S_OK;
        CUnknown *created = CWavWriter::CreateInstance(outer, &hr);
        EXPECT_EQ(hr, S_OK);
        if (!created)
            return;
        created->NonDelegatingQueryInterface(IID_IUnknown, unknown.PutVoid());
        filter = QueryAs<IBaseFilter>(unknown.Get(), IID_IBaseFilter);
        sink = QueryAs<IFileSinkFilter>(unknown.Get(), IID_IFileSinkFilter);
        control = QueryAs<IWavWriterControl>(unknown.Get(), IID_IWavWriterControl);
        config = QueryAs<IWavWriterConfig>(unknown.Get(), IID_IWavWriterConfig);
        if (filter)
            filter->FindPin(L"Input", input.Put());
    }

    // Releases every reference held here.
    void Reset()
    {
        input.Reset();
        config.Reset();
        control.Reset();
        sink.Reset();
        filter.Reset();
        unknown.Reset();
    }

    ComPtr<IUnknown> unknown; // the non-delegating IUnknown
    ComPtr<IBaseFilter> filter;
    ComPtr<IFileSinkFilter> sink;
    ComPtr<IWavWriterControl> control;
    ComPtr<IWavWriterConfig> config;
    ComPtr<IPin> input;
};
