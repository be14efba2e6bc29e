// The native run: the tool's own reader or libsndfile reads the input (only the range, where
// the input can be positioned), and the host graph streams it into the writer (a source
// filter of the tool's own feeding the writer's "Input" as a DirectShow source does).
#include "tool/RunTrim.h"

#include <chrono>

#include "host/HostGraph.h"
#include "owners/ComPtr.h"
#include "tool/AudioInput.h"
#include "tool/HostSystem.h"
#include "tool/OutputChecks.h"
#include "tool/OutputCleanup.h"
#include "tool/RangeChecks.h"
#include "tool/RunReport.h"
#include "tool/ToolSource.h"
#include "tool/WavSettle.h"
#include "tool/WriterClient.h"

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(200);

// The two pins, disconnected again on every way out of the run, as a graph manager tears
// down its graph.
class Connection {
public:
    Connection(CHostGraph &graph, IPin *output, IPin *input) : graph(graph), output(output), input(input) {}
    ~Connection()
    {
        graph.Disconnect(input);
        graph.Disconnect(output);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

private:
    CHostGraph &graph;
    IPin *output;
    IPin *input;
};

} // namespace

int RunTrim(const Options &options, Console &console)
{
    WatchInterrupt();
    std::string sentence;
    std::unique_ptr<AudioInput> input;
    if (!CheckOutput(options, &sentence) || !(input = OpenAudioInput(options.input, &sentence))) {
        if (sentence.empty() && InterruptStatus() != 0) {
            console.Fail("interrupted " + InterruptText() + " before the header of " + InputName(options.input) +
                         " had arrived; nothing was written.");
            return InterruptStatus();
        }
        console.Fail(sentence);
        return 1;
    }
    const StreamFormat &format = input->Format();

    RunOutput output(options);
    WriterClient writer;
    ResolvedRange range;
    if (!writer.Create(options, &sentence) ||
        !PrepareRange(writer, options, format, input->Frames(), &range, &sentence)) {
        console.Fail(sentence);
        return 1;
    }
    // Only the range is read: the input from the range's first frame on, and the writer given
    // the range as it lies in that stream. Every byte of it still passes through the writer.
    StreamEnd end;
    end.inputFrames = input->DeclaredFrames();
    if (range.startFrame > 0 && range.startFrame < end.inputFrames && input->SeekToFrame(range.startFrame)) {
        end.inputOffset = range.startFrame * format.BlockAlign();
        end.inputFrames -= range.startFrame;
        range = RangeFromItsStart(range, format.samplesPerSec);
        writer.SetRange(range);
    }
    end.expectedBytes = StreamBytesToConsume(range, format, end.inputFrames);
    end.skippedBytes = range.startFrame * format.BlockAlign();

    CHostGraph graph;
    ComPtr<CToolSource> source;
    source.Attach(CToolSource::Create(
        format, StreamPlan{end.expectedBytes, options.raw ? 0 : WavHeaderBytes(writer, format)},
        [&input](BYTE *buffer, long capacity) { return input->Read(buffer, capacity); },
        [&graph] { return graph.Count(EC_COMPLETE) == 0 && InterruptStatus() == 0; }));
    const ComPtr<IPin> writerInput = writer.FindInput();
    if (!source || !writerInput || FAILED(graph.AddFilter(source.Get(), L"Source")) ||
        FAILED(graph.AddFilter(writer.Filter(), L"Zelvo WAV Writer"))) {
        console.Fail("the graph cannot be built.");
        return 1;
    }
    if (!NameOutput(writer, output, format, source->OfferedType(), console))
        return 1;
    HRESULT hr = graph.ConnectDirect(source->OutputPin(), writerInput.Get(), &source->OfferedType());
    if (FAILED(hr)) {
        console.Fail(ConnectionFailureText(output, format, hr));
        return 1;
    }
    const Connection connection(graph, source->OutputPin(), writerInput.Get());

    const std::int64_t startByte = end.skippedBytes;
    console.StartProgress(format, {startByte, end.expectedBytes > startByte ? end.expectedBytes - startByte : 0});
    output.Streams();
    hr = graph.Pause();
    if (SUCCEEDED(hr))
        hr = graph.Run();
    if (FAILED(hr)) {
        end.failure = hr;
    } else {
        while (!graph.WaitForEvents({EC_COMPLETE, EC_ERRORABORT}, 1, kPollInterval)) {
            if (InterruptStatus() != 0) {
                end.failure = E_ABORT;
                break;
            }
            console.Progress(writer.Position());
        }
    }
    graph.Stop();
    console.EndProgress();

    if (source->ReadFailed()) {
        end.failure = E_FAIL;
        end.cause = input->ReadError();
    } else if (SUCCEEDED(end.failure)) {
        end.failure = source->DeliveryFailure();
    }
    const int status = ConcludeRun(writer, output, format, end, console);
    InterruptAnswered();
    return status;
}
