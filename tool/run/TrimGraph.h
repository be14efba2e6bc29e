// What one run (RunTrim.cpp) needs of a target's graph: the input opened and its format and
// length known, the stream planned from the range, the graph built and connected to the writer,
// started, waited for, stopped, and torn down. Natively a graph of the tool's own (host/) around
// the tool's reader or libsndfile; on Windows the system's filter graph manager around the
// tool's reader or the system's source, parsers and decoders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <windows.h>
#include <dshow.h>

#include "tool/cli/Options.h"
#include "tool/output/RunReport.h"
#include "tool/cli/StreamFormat.h"
#include "tool/cli/Tags.h"
#include "tool/cli/TimeRange.h"
#include "tool/source/ToolSource.h"
#include "tool/writer_client/WriterClient.h"

class TrimGraph {
public:
    virtual ~TrimGraph() = default;

    // Opens the input. false with *sentence naming the cause, or with *sentence empty when the
    // process was asked to end before the input's header arrived. Nothing is made.
    virtual bool OpenInput(const Options &options, std::string *sentence) = 0;
    // With the writer created and no output named: the input's format and length known (on
    // Windows the system's source connected to the writer, with a sink that stores nothing,
    // to learn them). false with *sentence.
    virtual bool LearnFormat(WriterClient &writer, std::string *sentence) = 0;
    virtual const StreamFormat &Format() const = 0;
    // The input's length in frames for the range; -1 when unknown.
    virtual std::int64_t Frames() const = 0;
    // The tags the input carries: those the tool's reader or libsndfile read; none of an input
    // the system's filters read.
    virtual const WavTags &Tags() const = 0;

    // The stream the run reads for the range: the input's declared length, and, where the
    // input can be positioned at the range's start, from there on (the writer given the range
    // as it lies in that stream, *range with it). expectedBytes is left to the run.
    virtual StreamEnd PlanStream(WriterClient &writer, ResolvedRange *range) = 0;
    // The graph of the source delivering the plan's bytes and the writer, not yet connected
    // (the output not yet named). false with *sentence.
    virtual bool Build(WriterClient &writer, const StreamPlan &plan, std::string *sentence) = 0;
    // The media type the writer is connected with.
    virtual const AM_MEDIA_TYPE &ConnectionType() const = 0;
    // Connects the source to the writer's "Input" with that type, once the output is named.
    virtual HRESULT Connect() = 0;

    // Starts the stream: a failure of the graph's, and *sentence when it is to be reported as
    // such instead of as the end of the stream.
    virtual HRESULT Start(std::string *sentence) = 0;
    // Waits up to the interval for the stream's end: true when it ended, with *failure set to
    // what ended it when the graph reports a failure.
    virtual bool WaitForEnd(long milliseconds, HRESULT *failure) = 0;
    // Stops the graph, which stops the reading and finishes the writer's output.
    virtual void Stop() = 0;
    // What the source knows of the stream's end once stopped: a read error (with its cause)
    // or a failed delivery.
    virtual void CompleteEnd(StreamEnd *end) const = 0;
    // Disconnects and releases the graph and its filters (the writer's with them), on every
    // way out of the run, before the writer's module goes.
    virtual void TearDown() = 0;
};

// The graph of the target the tool is built for.
std::unique_ptr<TrimGraph> MakeTrimGraph();
