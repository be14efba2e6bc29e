// The native graph: the tool's own reader or libsndfile reads the input (only the range, where
// the input can be positioned), and the host graph streams it into the writer (a source
// filter of the tool's own feeding the writer's "Input" as a DirectShow source does).
#include "tool/run/TrimGraph.h"

#include <chrono>

#include "host/HostGraph.h"
#include "tool/host_system/HostSystem.h"
#include "tool/source/ReaderSource.h"

namespace {

class NativeGraph : public TrimGraph {
public:
    bool OpenInput(const Options &options, std::string *sentence) override
    {
        std::unique_ptr<AudioInput> input = OpenAudioInput(options.input, sentence);
        if (!input)
            return false;
        reader = std::make_unique<ReaderSource>(std::move(input));
        return true;
    }

    bool LearnFormat(WriterClient &, std::string *) override { return true; }
    const StreamFormat &Format() const override { return reader->Format(); }
    std::int64_t Frames() const override { return reader->Frames(); }
    const WavTags &Tags() const override { return reader->Tags(); }

    StreamEnd PlanStream(WriterClient &writer, ResolvedRange *range) override
    {
        return reader->PlanStream(writer, range);
    }

    bool Build(WriterClient &writer, const StreamPlan &plan, std::string *sentence) override
    {
        graph = std::make_unique<CHostGraph>();
        CHostGraph &events = *graph;
        writerInput = writer.FindInput();
        if (!reader->Create(plan, [&events] { return events.Count(EC_COMPLETE) == 0 && InterruptStatus() == 0; }) ||
            !writerInput || FAILED(graph->AddFilter(reader->Filter(), L"Source")) ||
            FAILED(graph->AddFilter(writer.Filter(), L"Zelvo WAV Writer"))) {
            *sentence = "the graph cannot be built.";
            return false;
        }
        return true;
    }

    const AM_MEDIA_TYPE &ConnectionType() const override { return reader->Type(); }

    HRESULT Connect() override
    {
        const HRESULT hr = graph->ConnectDirect(reader->OutputPin(), writerInput.Get(), &reader->Type());
        connected = SUCCEEDED(hr);
        return hr;
    }

    HRESULT Start(std::string *) override
    {
        const HRESULT hr = graph->Pause();
        return SUCCEEDED(hr) ? graph->Run() : hr;
    }

    bool WaitForEnd(long milliseconds, HRESULT *) override
    {
        return graph->WaitForEvents({EC_COMPLETE, EC_ERRORABORT}, 1, std::chrono::milliseconds(milliseconds));
    }

    void Stop() override { graph->Stop(); }
    void CompleteEnd(StreamEnd *end) const override { reader->CompleteEnd(end); }

    // The two pins disconnected, as a graph manager tears down its graph, then the graph and
    // the source released.
    void TearDown() override
    {
        if (connected) {
            graph->Disconnect(writerInput.Get());
            graph->Disconnect(reader->OutputPin());
            connected = false;
        }
        writerInput.Reset();
        if (reader)
            reader->Release();
        graph.reset();
    }

private:
    std::unique_ptr<ReaderSource> reader;
    std::unique_ptr<CHostGraph> graph;
    ComPtr<IPin> writerInput;
    bool connected = false;
};

} // namespace

std::unique_ptr<TrimGraph> MakeTrimGraph() { return std::make_unique<NativeGraph>(); }
