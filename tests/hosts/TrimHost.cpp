// A host written in C++11: the registered writer trims a PCM WAV file behind the platform's
// "File Source (Async.)" and WAVE parser in the platform's filter graph manager.
// Usage: trim_host_cxx INPUT OUTPUT START STOP   (START and STOP in 100 ns units)
// It reaches the writer's interfaces through __uuidof and IID_PPV_ARGS (the identifiers that
// the header declares for the toolchain), the identifiers themselves through DEFINE_GUID
// (defined here, INITGUID), and holds every reference in the platform's ComPtr.
#define INITGUID
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "WavWriterInterfaces.h"

using Microsoft::WRL::ComPtr;

namespace {

// The platform's WAVE parser.
const CLSID waveParser = {0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};

// Prints the failed step and gives back 1, so a caller can report and leave in one return
// statement; main hands that value on as the exit status.
int Fail(const char *step, HRESULT hr)
{
    // The cast matches %08lX and shows the negative HRESULT as its usual hex code: E_UNEXPECTED is
    // printed as 0x8000FFFF.
    std::fprintf(stderr, "trim_host_cxx: %s failed: 0x%08lX\n", step, static_cast<unsigned long>(hr));
    return 1;
}

std::wstring Widen(const char *text)
{
    // The length -1 makes the count include the terminator: "a.wav" gives 6. A failed conversion
    // gives 0, for which the next line still makes a buffer of one character.
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], size);
    // Drops the counted terminator, so "a.wav" ends with size 5; after a failed conversion the
    // single character goes and the result is empty.
    wide.resize(wide.size() - 1);
    return wide;
}

// Takes the pins in the order the filter lists them. The result is null when no pin has the wanted
// direction or the pins cannot be listed, so callers test it before connecting.
ComPtr<IPin> FirstPin(IBaseFilter *filter, PIN_DIRECTION wanted)
{
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> pin;
    if (SUCCEEDED(filter->EnumPins(&pins)))
        while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
            PIN_DIRECTION direction;
            if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted)
                return pin;
        }
    return nullptr;
}

// COM for the thread, for the owner's lifetime.
struct Apartment {
    HRESULT hr = CoInitialize(nullptr);
    ~Apartment()
    {
        // CoInitialize also succeeds with S_FALSE on a thread that is already initialised, and
        // that call needs its CoUninitialize too; a failed call must not be balanced.
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
};

int Trim(const std::wstring &in, const std::wstring &out, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    if (!IsEqualGUID(__uuidof(IWavWriterConfig), IID_IWavWriterConfig) ||
        !IsEqualGUID(__uuidof(IWavWriterControl), IID_IWavWriterControl) ||
        !IsEqualGUID(__uuidof(IWavWriterSink), IID_IWavWriterSink))
        return Fail("matching __uuidof with the identifiers", E_UNEXPECTED);

    // The references are locals, so each return below releases them before main's Apartment ends
    // COM for the thread.
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> reader, parser, writer;
    HRESULT hr;
    if (FAILED(hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph))))
        return Fail("creating the graph", hr);
    if (FAILED(hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&reader))))
        return Fail("creating the source", hr);
    if (FAILED(hr = CoCreateInstance(waveParser, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&parser))))
        return Fail("creating the parser", hr);
    if (FAILED(hr = CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&writer))))
        return Fail("creating the writer", hr);

    ComPtr<IFileSourceFilter> source;
    ComPtr<IFileSinkFilter> sink;
    ComPtr<IWavWriterConfig> config;
    // The || stops at the first failure: Load is not reached without the interface, and hr still
    // holds the code of the call that failed.
    if (FAILED(hr = reader.As(&source)) || FAILED(hr = source->Load(in.c_str(), nullptr)))
        return Fail("loading the input", hr);
    if (FAILED(hr = writer.As(&sink)) || FAILED(hr = sink->SetFileName(out.c_str(), nullptr)))
        return Fail("naming the output", hr);
    if (FAILED(hr = writer->QueryInterface(IID_PPV_ARGS(&config))) || FAILED(hr = config->SetStartTime(start)) ||
        FAILED(hr = config->SetStopTime(stop)))
        return Fail("setting the range", hr);

    if (FAILED(hr = graph->AddFilter(reader.Get(), L"Source")) || FAILED(hr = graph->AddFilter(parser.Get(), L"Parser")) ||
        FAILED(hr = graph->AddFilter(writer.Get(), L"Writer")))
        return Fail("adding the filters", hr);
    ComPtr<IPin> readerOut = FirstPin(reader.Get(), PINDIR_OUTPUT), parserIn = FirstPin(parser.Get(), PINDIR_INPUT);
    // ConnectDirect puts no other filter between the two pins; the null media type leaves the
    // format to their own negotiation.
    if (!readerOut || !parserIn || FAILED(hr = graph->ConnectDirect(readerOut.Get(), parserIn.Get(), nullptr)))
        return Fail("connecting the source to the parser", hr);
    // Asked for only now, after the input is connected: a parser learns from that connection what
    // stream it has to offer.
    ComPtr<IPin> parserOut = FirstPin(parser.Get(), PINDIR_OUTPUT), input;
    if (FAILED(hr = writer->FindPin(L"Input", &input)) || !parserOut ||
        FAILED(hr = graph->ConnectDirect(parserOut.Get(), input.Get(), nullptr)))
        return Fail("connecting the parser to the writer", hr);

    ComPtr<IMediaControl> media;
    ComPtr<IMediaEvent> events;
    // The toolchain declares no __uuidof for IMediaEvent: asked for by its identifier.
    if (FAILED(hr = graph.As(&media)) ||
        FAILED(hr = graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void **>(events.GetAddressOf()))))
        return Fail("asking the graph for its control", hr);
    // Run returns while the data is still flowing, so the end of the stream has to be waited for
    // below.
    if (FAILED(hr = media->Run()))
        return Fail("running", hr);
    LONG code = 0;
    // Waits at most 60 seconds. The wait can also succeed with another event code, such as an
    // abort; hr is then a success code, and E_UNEXPECTED is reported in its place.
    if (FAILED(hr = events->WaitForCompletion(60000, &code)) || code != EC_COMPLETE)
        return Fail("waiting for EC_COMPLETE", FAILED(hr) ? hr : E_UNEXPECTED);
    if (FAILED(hr = media->Stop()))
        return Fail("stopping", hr);

    ComPtr<IWavWriterControl> control;
    LONGLONG position = 0;
    if (FAILED(hr = writer.As(&control)) || FAILED(hr = control->GetPosition(&position)))
        return Fail("reading the position", hr);
    std::printf("trim_host_cxx: %lld bytes of the stream consumed\n", static_cast<long long>(position));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: trim_host_cxx INPUT OUTPUT START STOP\n");
        return 2;
    }
    // Declared before the call of Trim, so COM outlives each interface that Trim holds.
    Apartment com;
    if (FAILED(com.hr))
        return Fail("CoInitialize", com.hr);
    // Decimal counts of 100 ns: 10000000 and 20000000 select the second from 1 s to 2 s. Text that
    // does not start with a number reads as 0.
    return Trim(Widen(argv[1]), Widen(argv[2]), std::strtoll(argv[3], nullptr, 10), std::strtoll(argv[4], nullptr, 10));
}
