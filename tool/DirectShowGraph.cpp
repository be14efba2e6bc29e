// The Windows run: the system's filter graph manager builds the graph. The input's source
// filter comes from IGraphBuilder::AddSourceFilter, and intelligent connection of its output
// to the writer's "Input" puts in whatever parser and decoder the installed filters offer.
#include "tool/RunTrim.h"

#include <windows.h>
#include <dshow.h>

#include <fstream>

#include "owners/ComApartment.h"
#include "owners/ComPtr.h"
#include "tool/HostSystem.h"
#include "tool/OutputChecks.h"
#include "tool/OutputCleanup.h"
#include "tool/RangeChecks.h"
#include "tool/RunReport.h"
#include "tool/WavSettle.h"
#include "tool/WaveHeader.h"
#include "tool/WidePath.h"
#include "tool/WriterClient.h"

namespace {

constexpr long kPollMilliseconds = 200;

// The media type of a connection, freed with the platform's rules.
class ConnectionType {
public:
    ConnectionType() = default;
    ~ConnectionType()
    {
        if (type.cbFormat)
            CoTaskMemFree(type.pbFormat);
        if (type.pUnk)
            type.pUnk->Release();
    }
    ConnectionType(const ConnectionType &) = delete;
    ConnectionType &operator=(const ConnectionType &) = delete;
    AM_MEDIA_TYPE *Get() { return &type; }

private:
    AM_MEDIA_TYPE type{};
};

ComPtr<IPin> FirstOutputPin(IBaseFilter *filter)
{
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Put())))
        return {};
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.Put(), nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT)
            return pin;
    }
    return {};
}

// The format the writer was connected with, as the tool describes it.
bool ReadConnectionFormat(const AM_MEDIA_TYPE &type, StreamFormat *format)
{
    if (!type.pbFormat || type.cbFormat < sizeof(WAVEFORMATEX) - sizeof(WORD))
        return false;
    const auto &wave = *reinterpret_cast<const WAVEFORMATEX *>(type.pbFormat);
    const bool extensible = wave.wFormatTag == WAVE_FORMAT_EXTENSIBLE && type.cbFormat >= sizeof(WAVEFORMATEXTENSIBLE);
    const auto *extended = reinterpret_cast<const WAVEFORMATEXTENSIBLE *>(type.pbFormat);
    const bool isFloat = extensible ? extended->SubFormat == MEDIASUBTYPE_IEEE_FLOAT : wave.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    *format = StreamFormat{wave.nChannels, wave.wBitsPerSample, static_cast<std::int32_t>(wave.nSamplesPerSec), isFloat};
    // The decoder's speaker positions and valid bits, which the writer's header of the stream's
    // own format keeps.
    if (extensible) {
        format->extensibleType = true;
        format->channelMask = extended->dwChannelMask;
        const int valid = extended->Samples.wValidBitsPerSample;
        format->validBits = valid > 0 && valid < wave.wBitsPerSample ? valid : 0;
    }
    return format->channels > 0 && format->samplesPerSec > 0;
}

// The input's length in frames, from the graph's seeking; -1 when unknown.
std::int64_t InputFrames(IGraphBuilder *graph, const StreamFormat &format)
{
    ComPtr<IMediaSeeking> seeking;
    LONGLONG duration = 0;
    if (FAILED(graph->QueryInterface(IID_IMediaSeeking, seeking.PutVoid())) ||
        FAILED(seeking->GetDuration(&duration)) || duration <= 0)
        return -1;
    return FrameOfTime(duration, format.samplesPerSec);
}

// The frames a WAV, RF64 or Wave64 input's header declares, when the tool's own reader takes
// the file in the format of the connection and the header declares more than the graph's
// length (a file cut short, whose end the parser takes as the end of the stream); otherwise
// the graph's length.
std::int64_t DeclaredInputFrames(const std::string &input, const StreamFormat &format, std::int64_t inputFrames)
{
    std::ifstream file(FileSystemPath(input), std::ios::binary | std::ios::ate);
    if (!file || inputFrames < 0)
        return inputFrames;
    const std::int64_t fileBytes = file.tellg();
    const auto readAt = [&file](std::int64_t offset, void *buffer, std::size_t bytes) {
        file.clear();
        file.seekg(offset);
        file.read(static_cast<char *>(buffer), static_cast<std::streamsize>(bytes));
        return file.gcount() == static_cast<std::streamsize>(bytes);
    };
    WaveLayout layout;
    if (!ParseWaveHeader(fileBytes, readAt, &layout) || !(layout.format == format))
        return inputFrames;
    const std::int64_t declared = layout.declaredBytes / format.BlockAlign();
    return declared > inputFrames ? declared : inputFrames;
}

// Runs the graph until the writer reports completion or the stream fails, showing progress.
// Returns the failure that ended the stream, S_OK when it completed.
HRESULT RunGraph(IGraphBuilder *graph, WriterClient &writer, Console &console, std::string *sentence)
{
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    HRESULT hr = graph->QueryInterface(IID_IMediaControl, control.PutVoid());
    if (SUCCEEDED(hr))
        hr = graph->QueryInterface(IID_IMediaEvent, events.PutVoid());
    if (SUCCEEDED(hr))
        hr = control->Run();
    if (FAILED(hr)) {
        *sentence = "the graph cannot run: " + SystemErrorText(hr) + ".";
        return hr;
    }

    HRESULT streamResult = S_OK;
    for (bool running = true; running;) {
        long code = 0;
        LONG_PTR first = 0;
        LONG_PTR second = 0;
        if (InterruptStatus() != 0) {
            streamResult = E_ABORT;
            break;
        }
        hr = events->GetEvent(&code, &first, &second, kPollMilliseconds);
        if (FAILED(hr)) { // no event within the interval
            console.Progress(writer.Position());
            continue;
        }
        switch (code) {
        case EC_COMPLETE:
            running = false;
            break;
        case EC_ERRORABORT:
        case EC_USERABORT:
        case EC_STREAM_ERROR_STOPPED:
            streamResult = FAILED(static_cast<HRESULT>(first)) ? static_cast<HRESULT>(first) : E_FAIL;
            running = false;
            break;
        default:
            break;
        }
        events->FreeEventParams(code, first, second);
    }
    // Stopping the graph stops the source's reading and finishes the writer's output.
    control->Stop();
    console.EndProgress();
    return streamResult;
}

// Only now is the output named (the writer creates a WAV file at once), and the writer
// connected once more, to the same pin with the same type: the range and the output take
// effect at a connection. false with the failure reported.
bool ReconnectWithOutput(IGraphBuilder *graph, IPin *writerInput, AM_MEDIA_TYPE *type, WriterClient &writer,
                         RunOutput &output, const StreamFormat &format, Console &console)
{
    ComPtr<IPin> peer;
    HRESULT hr = writerInput->ConnectedTo(peer.Put());
    if (SUCCEEDED(hr))
        hr = graph->Disconnect(peer.Get());
    if (SUCCEEDED(hr))
        hr = graph->Disconnect(writerInput);
    if (FAILED(hr)) {
        console.Fail("the writer cannot be connected with the range: " + SystemErrorText(hr) + ".");
        return false;
    }
    if (!NameOutput(writer, output, format, *type, console))
        return false;
    hr = graph->ConnectDirect(peer.Get(), writerInput, type);
    if (FAILED(hr)) {
        console.Fail(ConnectionFailureText(output, format, hr));
        return false;
    }
    return true;
}

} // namespace

int RunTrim(const Options &options, Console &console)
{
    WatchInterrupt();
    std::string sentence;
    if (options.input == "-") {
        console.Fail("standard input is read natively only: the Windows graph reads files; name the input file.");
        return 1;
    }
    if (!CheckInputFile(options.input, &sentence) || !CheckOutput(options, &sentence) ||
        !CheckRangeOrder(options, &sentence)) {
        console.Fail(sentence);
        return 1;
    }
    const CComApartment apartment(COINIT_MULTITHREADED);
    if (FAILED(apartment.Result())) {
        console.Fail("COM cannot start: " + SystemErrorText(apartment.Result()) + ".");
        return 1;
    }

    // The writer is connected first with a sink that stores nothing, so that the input's
    // format and length are known, and the range checked, before the output is touched.
    RunOutput output(options);
    WriterClient writer;
    if (!writer.Create(options, &sentence) ||
        !writer.InstallProbeSink(&sentence)) {
        console.Fail(sentence);
        return 1;
    }

    ComPtr<IGraphBuilder> graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid());
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(writer.Filter(), L"Zelvo WAV Writer");
    if (FAILED(hr)) {
        console.Fail("the filter graph cannot be built: " + SystemErrorText(hr) + ".");
        return 1;
    }

    ComPtr<IBaseFilter> source;
    hr = graph->AddSourceFilter(WidePath(options.input).c_str(), L"Source", source.Put());
    ComPtr<IPin> sourceOutput;
    if (SUCCEEDED(hr))
        sourceOutput = FirstOutputPin(source.Get());
    const ComPtr<IPin> writerInput = writer.FindInput();
    if (SUCCEEDED(hr) && (!sourceOutput || !writerInput))
        hr = VFW_E_CANNOT_CONNECT;
    if (SUCCEEDED(hr))
        hr = graph->Connect(sourceOutput.Get(), writerInput.Get());
    ConnectionType type;
    StreamFormat format;
    if (SUCCEEDED(hr) && (FAILED(writerInput->ConnectionMediaType(type.Get())) ||
                          !ReadConnectionFormat(*type.Get(), &format)))
        hr = VFW_E_CANNOT_CONNECT;
    if (FAILED(hr)) {
        console.Fail("input '" + ShownName(options.input) +
                     "' is not in a format the installed DirectShow filters can decode to PCM (" +
                     SystemErrorText(hr) + ").");
        return 1;
    }

    const std::int64_t inputFrames = InputFrames(graph.Get(), format);
    ResolvedRange range;
    if (!PrepareRange(writer, options, format, inputFrames, &range, &sentence)) {
        console.Fail(sentence);
        return 1;
    }
    if (!ReconnectWithOutput(graph.Get(), writerInput.Get(), type.Get(), writer, output, format, console))
        return 1;

    // The range is checked against what the input holds; the stream must reach the end the
    // input declares (or the range's), or it broke off.
    StreamEnd end;
    end.inputFrames = DeclaredInputFrames(options.input, format, inputFrames);
    end.expectedBytes = StreamBytesToConsume(range, format, end.inputFrames);
    const std::int64_t startByte = range.startFrame * format.BlockAlign();
    console.StartProgress(format, {startByte, end.expectedBytes > startByte ? end.expectedBytes - startByte : 0});
    output.Streams();
    end.failure = RunGraph(graph.Get(), writer, console, &sentence);
    if (!sentence.empty()) {
        console.Fail(sentence);
        return 1;
    }
    const int status = ConcludeRun(writer, output, format, end, console);
    InterruptAnswered();
    return status;
}
