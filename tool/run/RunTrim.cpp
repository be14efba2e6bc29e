// One run on both targets, in the order that keeps every file safe: the input, the range and
// the output checked before anything is made; the output named only once the writer takes
// the stream's format; then connected, streamed, finished and reported.
#include "tool/run/RunTrim.h"

#include "tool/host_system/HostSystem.h"
#include "tool/output/OutputChecks.h"
#include "tool/output/OutputCleanup.h"
#include "tool/output/RangeChecks.h"
#include "tool/output/RunReport.h"
#include "tool/run/TrimGraph.h"
#include "tool/output/WavSettle.h"
#include "tool/writer_client/WriterClient.h"

namespace {

constexpr long kPollMilliseconds = 200;

// The graph torn down on every way out of the run, before the writer its filters hold.
class GraphTeardown {
public:
    explicit GraphTeardown(TrimGraph &graph) : graph(graph) {}
    ~GraphTeardown() { graph.TearDown(); }
    GraphTeardown(const GraphTeardown &) = delete;
    GraphTeardown &operator=(const GraphTeardown &) = delete;

private:
    TrimGraph &graph;
};

// A run that ends before the input is open: the sentence, or the interrupt that came before
// the input's header.
int RefuseBeforeInput(const Options &options, const std::string &sentence, Console &console)
{
    if (sentence.empty() && InterruptStatus() != 0) {
        console.Fail("interrupted " + InterruptText() + " before the header of " + InputName(options.input) +
                     " had arrived; nothing was written.");
        return InterruptStatus();
    }
    console.Fail(sentence);
    return 1;
}

// The range resolved at the input's rate and set in the writer, and the stream planned for it:
// *startByte is the range's first byte in the stream read.
bool PlanRange(TrimGraph &graph, WriterClient &writer, const Options &options, StreamEnd *end,
               std::int64_t *startByte, std::string *sentence)
{
    ResolvedRange range;
    if (!PrepareRange(writer, options, graph.Format(), graph.Frames(), graph.Tags(), &range, sentence))
        return false;
    *end = graph.PlanStream(writer, &range);
    end->expectedBytes = StreamBytesToConsume(range, graph.Format(), end->inputFrames);
    *startByte = range.startFrame * graph.Format().BlockAlign();
    return true;
}

// The graph built for the plan and the writer connected to it, the output named in between,
// once the writer takes the stream's format. false with the failure reported.
bool ConnectWriter(TrimGraph &graph, WriterClient &writer, RunOutput &output, const Options &options,
                   const StreamEnd &end, Console &console)
{
    const StreamFormat &format = graph.Format();
    const StreamPlan plan{end.expectedBytes, options.raw ? 0 : WavHeaderBytes(writer, format)};
    std::string sentence;
    if (!graph.Build(writer, plan, &sentence)) {
        console.Fail(sentence);
        return false;
    }
    if (!NameOutput(writer, output, format, graph.ConnectionType(), console))
        return false;
    const HRESULT hr = graph.Connect();
    if (FAILED(hr)) {
        console.Fail(ConnectionFailureText(output, writer, format, hr));
        return false;
    }
    return true;
}

// Streams the range with the progress line: the graph started, waited for until the stream
// ends, fails or an interrupt comes, and stopped. The failure that ended the stream.
HRESULT StreamRange(TrimGraph &graph, WriterClient &writer, Console &console, std::string *sentence)
{
    HRESULT failure = graph.Start(sentence);
    if (SUCCEEDED(failure)) {
        while (!graph.WaitForEnd(kPollMilliseconds, &failure)) {
            if (InterruptStatus() != 0) {
                failure = E_ABORT;
                break;
            }
            console.Progress(writer.Position());
        }
    }
    graph.Stop();
    console.EndProgress();
    return failure;
}

} // namespace

int RunTrim(const Options &options, Console &console)
{
    WatchInterrupt();
    const std::unique_ptr<TrimGraph> graph = MakeTrimGraph();
    std::string sentence;
    if (!CheckOutput(options, &sentence) || !graph->OpenInput(options, &sentence))
        return RefuseBeforeInput(options, sentence, console);

    RunOutput output(options);
    WriterClient writer;
    const GraphTeardown teardown(*graph);
    StreamEnd end;
    std::int64_t startByte = 0;
    if (!writer.Create(options, &sentence) || !graph->LearnFormat(writer, &sentence) ||
        !PlanRange(*graph, writer, options, &end, &startByte, &sentence)) {
        console.Fail(sentence);
        return 1;
    }
    if (!ConnectWriter(*graph, writer, output, options, end, console))
        return 1;

    const StreamFormat &format = graph->Format();
    console.StartProgress(format, {startByte, end.expectedBytes > startByte ? end.expectedBytes - startByte : 0});
    output.Streams();
    end.failure = StreamRange(*graph, writer, console, &sentence);
    if (!sentence.empty()) {
        console.Fail(sentence);
        return 1;
    }
    graph->CompleteEnd(&end);
    const int status = ConcludeRun(writer, output, format, end, console);
    InterruptAnswered();
    return status;
}
