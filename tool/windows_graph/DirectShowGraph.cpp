// The Windows graph: the system's filter graph manager. A PCM or float WAV, RF64 or Wave64
// input (a file or a stream, standard input too) is read by the tool's own reader and
// delivered by the tool's source filter, as natively; any other file goes to the system's
// source filter (IGraphBuilder::AddSourceFilter), and intelligent connection of its output to
// the writer's "Input" puts in whatever parser and decoder the installed filters offer.
#include "tool/run/TrimGraph.h"

#include <windows.h>
#include <dshow.h>

#include <atomic>

#include "owners/ComApartment.h"
#include "owners/ComPtr.h"
#include "owners/MediaTypeOwners.h"
#include "tool/host_system/HostSystem.h"
#include "tool/cli/Messages.h"
#include "tool/output/RangeChecks.h"
#include "tool/source/ReaderSource.h"
#include "tool/host_system/WidePath.h"

namespace {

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

class DirectShowGraph : public TrimGraph {
public:
    bool OpenInput(const Options &options, std::string *sentence) override
    {
        if (FAILED(apartment.Result())) {
            *sentence = "COM cannot start: " + SystemErrorText(apartment.Result()) + ".";
            return false;
        }
        OwnReading reading;
        if (!ReadWithOwnReader(options.input, &reading, sentence))
            return false;
        if (reading.input) {
            reader = std::make_unique<ReaderSource>(std::move(reading.input));
            return true;
        }
        if (reading.stream) {
            *sentence = InputName(options.input) +
                        " is not a PCM or float WAV, RF64 or Wave64 stream, the streams the tool reads on Windows; "
                        "write it to a file and name the file.";
            return false;
        }
        // The system's source reads the file: the range's order is checked before its graph is
        // built.
        path = options.input;
        return CheckRangeOrder(options, sentence);
    }

    bool LearnFormat(WriterClient &writer, std::string *sentence) override
    {
        if (!MakeGraph(writer, sentence))
            return false;
        return reader || ConnectSystemSource(writer, sentence);
    }

    const StreamFormat &Format() const override { return reader ? reader->Format() : format; }
    std::int64_t Frames() const override { return reader ? reader->Frames() : frames; }
    // The system's parsers hand over no tags.
    const WavTags &Tags() const override { return reader ? reader->Tags() : noTags; }

    StreamEnd PlanStream(WriterClient &writer, ResolvedRange *range) override
    {
        if (reader)
            return reader->PlanStream(writer, range);
        // The range is checked against what the graph says the input holds; the stream must
        // reach the end of it (or the range's), or it broke off.
        StreamEnd end;
        end.inputFrames = frames;
        return end;
    }

    bool Build(WriterClient &, const StreamPlan &plan, std::string *sentence) override
    {
        if (!reader)
            return DisconnectProbe(sentence);
        if (!reader->Create(plan, [this] { return !completed && InterruptStatus() == 0; })) {
            *sentence = "the graph cannot be built.";
            return false;
        }
        const HRESULT hr = graph->AddFilter(reader->Filter(), L"Source");
        if (FAILED(hr)) {
            *sentence = "the filter graph cannot be built: " + SystemErrorText(hr) + ".";
            return false;
        }
        sourceOutput.Share(reader->OutputPin());
        return true;
    }

    const AM_MEDIA_TYPE &ConnectionType() const override { return reader ? reader->Type() : type.Get(); }

    HRESULT Connect() override
    {
        return graph->ConnectDirect(sourceOutput.Get(), writerInput.Get(), &ConnectionType());
    }

    HRESULT Start(std::string *sentence) override
    {
        HRESULT hr = graph->QueryInterface(IID_IMediaControl, control.PutVoid());
        if (SUCCEEDED(hr))
            hr = graph->QueryInterface(IID_IMediaEvent, events.PutVoid());
        if (SUCCEEDED(hr))
            hr = control->Run();
        if (FAILED(hr))
            *sentence = "the graph cannot run: " + SystemErrorText(hr) + ".";
        return hr;
    }

    bool WaitForEnd(long milliseconds, HRESULT *failure) override
    {
        long code = 0;
        LONG_PTR first = 0;
        LONG_PTR second = 0;
        if (FAILED(events->GetEvent(&code, &first, &second, milliseconds)))
            return false; // no event within the interval
        bool ended = true;
        switch (code) {
        case EC_COMPLETE:
            completed = true;
            break;
        case EC_ERRORABORT:
        case EC_USERABORT:
        case EC_STREAM_ERROR_STOPPED:
            *failure = FAILED(static_cast<HRESULT>(first)) ? static_cast<HRESULT>(first) : E_FAIL;
            break;
        default:
            ended = false;
            break;
        }
        events->FreeEventParams(code, first, second);
        return ended;
    }

    // Stopping the graph stops the source's reading and finishes the writer's output.
    void Stop() override
    {
        if (control)
            control->Stop();
    }

    void CompleteEnd(StreamEnd *end) const override
    {
        if (reader)
            reader->CompleteEnd(end);
    }

    void TearDown() override
    {
        events.Reset();
        control.Reset();
        sourceOutput.Reset();
        writerInput.Reset();
        graph.Reset();
        if (reader)
            reader->Release();
    }

private:
    // The filter graph manager holding the writer.
    bool MakeGraph(WriterClient &writer, std::string *sentence)
    {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      graph.PutVoid());
        if (SUCCEEDED(hr))
            hr = graph->AddFilter(writer.Filter(), L"Zelvo WAV Writer");
        writerInput = writer.FindInput();
        if (SUCCEEDED(hr) && !writerInput)
            hr = VFW_E_NOT_FOUND;
        if (FAILED(hr)) {
            *sentence = "the filter graph cannot be built: " + SystemErrorText(hr) + ".";
            return false;
        }
        return true;
    }

    // The writer connected first with a sink that stores nothing, behind the system's source,
    // so that the input's format and length are known, and the range checked, before the
    // output is touched.
    bool ConnectSystemSource(WriterClient &writer, std::string *sentence)
    {
        if (!writer.InstallProbeSink(sentence))
            return false;
        ComPtr<IBaseFilter> source;
        HRESULT hr = graph->AddSourceFilter(WidePath(path).c_str(), L"Source", source.Put());
        if (SUCCEEDED(hr))
            sourceOutput = FirstOutputPin(source.Get());
        if (SUCCEEDED(hr) && !sourceOutput)
            hr = VFW_E_CANNOT_CONNECT;
        if (SUCCEEDED(hr))
            hr = graph->Connect(sourceOutput.Get(), writerInput.Get());
        if (SUCCEEDED(hr) && (FAILED(writerInput->ConnectionMediaType(type.Put())) ||
                              !ReadConnectionFormat(type.Get(), &format)))
            hr = VFW_E_CANNOT_CONNECT;
        if (FAILED(hr)) {
            *sentence = "input '" + ShownName(path) +
                        "' is not in a format the installed DirectShow filters can decode to PCM (" +
                        SystemErrorText(hr) + ").";
            return false;
        }
        frames = InputFrames(graph.Get(), format);
        return true;
    }

    // The probe's connection undone: the output is named and the writer connected once more,
    // to the same pin (the parser's or decoder's) with the same type, as the range and the
    // output take effect at a connection.
    bool DisconnectProbe(std::string *sentence)
    {
        HRESULT hr = writerInput->ConnectedTo(sourceOutput.Put());
        if (SUCCEEDED(hr))
            hr = graph->Disconnect(sourceOutput.Get());
        if (SUCCEEDED(hr))
            hr = graph->Disconnect(writerInput.Get());
        if (FAILED(hr)) {
            *sentence = "the writer cannot be connected with the range: " + SystemErrorText(hr) + ".";
            return false;
        }
        return true;
    }

    const CComApartment apartment{COINIT_MULTITHREADED}; // first in, last out
    std::unique_ptr<ReaderSource> reader; // the tool's own reader; null: the system's source
    std::string path;                     // the system's source's file
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    ComPtr<IPin> sourceOutput;
    ComPtr<IPin> writerInput;
    CMediaTypeContents type; // of the system's source's connection
    StreamFormat format;
    std::int64_t frames = -1;
    const WavTags noTags;
    std::atomic<bool> completed{false}; // the writer's EC_COMPLETE has come
};

} // namespace

std::unique_ptr<TrimGraph> MakeTrimGraph() { return std::make_unique<DirectShowGraph>(); }
