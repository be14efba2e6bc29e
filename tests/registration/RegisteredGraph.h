// What the registered hosts share: a WAV file to read, and Wine's graph of the file's source,
// Wine's WAVE parser and the registered writer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <dshow.h>

#include "owners/ComPtr.h"
#include "tests/registration/MessageDispatch.h"
#include "tests/support/TestFiles.h"
#include "WavWriterInterfaces.h"

// Wine's WAVE parser.
constexpr CLSID kWaveParser = {0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};

// A 16-bit stereo 44.1 kHz PCM WAV file of `seconds` of a counting pattern; its data bytes.
inline std::vector<BYTE> WriteSourceWav(const std::string &path, int seconds)
{
    const DWORD rate = 44100, blockAlign = 4, dataSize = rate * blockAlign * seconds;
    std::vector<BYTE> data(dataSize);
    for (DWORD i = 0; i < dataSize; ++i)
        data[i] = static_cast<BYTE>(i * 7 + i / 251);
    std::vector<BYTE> file;
    auto put = [&file](DWORD value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<BYTE>(value >> (8 * i)));
    };
    auto tag = [&file](const char *four) { file.insert(file.end(), four, four + 4); };
    tag("RIFF"), put(36 + dataSize, 4), tag("WAVE"), tag("fmt "), put(16, 4);
    put(WAVE_FORMAT_PCM, 2), put(2, 2), put(rate, 4), put(rate * blockAlign, 4), put(blockAlign, 2), put(16, 2);
    tag("data"), put(dataSize, 4);
    file.insert(file.end(), data.begin(), data.end());
    WriteFileBytes(path, file);
    return data;
}

// The filter's first pin of the direction.
inline ComPtr<IPin> FirstPin(IBaseFilter *filter, PIN_DIRECTION wanted)
{
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> pin;
    if (SUCCEEDED(filter->EnumPins(pins.Put())))
        while (pins->Next(1, pin.Put(), nullptr) == S_OK) {
            PIN_DIRECTION direction = PINDIR_INPUT;
            if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted)
                return pin;
        }
    pin.Reset();
    return pin;
}

// The registered writer behind Wine's "File Source (Async.)" and WAVE parser in Wine's graph
// manager, reading a WAV file.
struct WineGraph {
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> reader, parser, writer;
    ComPtr<IFileSinkFilter> name;
    ComPtr<IWavWriterConfig> config;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;

    // Creates the filters, loads the source and names the output (ASSERTs: call it through
    // ASSERT_NO_FATAL_FAILURE). A writer given is used as it is, its output already named.
    void Create(const std::string &sourceName, const std::string &outputName, IBaseFilter *given = nullptr)
    {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reader.PutVoid()));
        ASSERT_EQ(S_OK, CoCreateInstance(kWaveParser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, parser.PutVoid()));
        if (given) {
            writer.Share(given);
        } else {
            ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, writer.PutVoid()));
        }
        ComPtr<IFileSourceFilter> load;
        ASSERT_EQ(S_OK, reader->QueryInterface(IID_IFileSourceFilter, load.PutVoid()));
        ASSERT_EQ(S_OK, writer->QueryInterface(IID_IFileSinkFilter, name.PutVoid()));
        ASSERT_EQ(S_OK, writer->QueryInterface(IID_IWavWriterConfig, config.PutVoid()));
        ASSERT_EQ(S_OK, load->Load(Widen(sourceName).c_str(), nullptr));
        if (!given) {
            ASSERT_EQ(S_OK, name->SetFileName(Widen(outputName).c_str(), nullptr));
        }
        ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaControl, control.PutVoid()));
        ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaEvent, events.PutVoid()));
    }

    // Adds the three filters and connects them.
    void Connect()
    {
        ASSERT_EQ(S_OK, graph->AddFilter(reader.Get(), L"Source"));
        ASSERT_EQ(S_OK, graph->AddFilter(parser.Get(), L"Parser"));
        ASSERT_EQ(S_OK, graph->AddFilter(writer.Get(), L"Writer"));
        ASSERT_EQ(S_OK, graph->ConnectDirect(FirstPin(reader.Get(), PINDIR_OUTPUT).Get(),
                                             FirstPin(parser.Get(), PINDIR_INPUT).Get(), nullptr));
        ConnectWriter();
    }

    // Connects the parser to the writer's input pin, which opens the writer's output.
    void ConnectWriter()
    {
        ComPtr<IPin> input;
        ASSERT_EQ(S_OK, writer->FindPin(L"Input", input.Put()));
        ASSERT_EQ(S_OK, graph->ConnectDirect(FirstPin(parser.Get(), PINDIR_OUTPUT).Get(), input.Get(), nullptr));
    }

    // The first event that ends a run, and its first parameter (a safety limit against a hang).
    LONG WaitForEnd(LONG_PTR *param1)
    {
        const DWORD limit = GetTickCount() + 60000;
        while (GetTickCount() < limit) {
            LONG code = 0;
            LONG_PTR first = 0, second = 0;
            if (events->GetEvent(&code, &first, &second, 1000) != S_OK)
                continue;
            events->FreeEventParams(code, first, second);
            if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) {
                *param1 = first;
                return code;
            }
        }
        return 0;
    }
};

