// The tool's own reading of an input into a graph, on both targets: the input (AudioInput.h)
// read from the range's start where it can be positioned there, delivered by the tool's source
// filter (ToolSource.h).
#pragma once

#include <cstdint>
#include <memory>

#include "tool/inputs/AudioInput.h"
#include "owners/ComPtr.h"
#include "tool/output/RunReport.h"
#include "tool/cli/TimeRange.h"
#include "tool/source/ToolSource.h"
#include "tool/writer_client/WriterClient.h"

class ReaderSource {
public:
    explicit ReaderSource(std::unique_ptr<AudioInput> input) : input(std::move(input)) {}

    const StreamFormat &Format() const { return input->Format(); }
    std::int64_t Frames() const { return input->Frames(); }
    const WavTags &Tags() const { return input->Tags(); }

    // Only the range is read: the input from the range's first frame on, where it can be
    // positioned there, and the writer given the range as it lies in that stream (*range with
    // it). Every byte of it still passes through the writer.
    StreamEnd PlanStream(WriterClient &writer, ResolvedRange *range);
    // The source filter delivering the plan's bytes; false without memory.
    bool Create(const StreamPlan &plan, KeepReadingFunction keepReading);
    CToolSource *Filter() const { return source.Get(); }
    IPin *OutputPin() const { return source->OutputPin(); }
    const CMediaType &Type() const { return source->OfferedType(); }
    // A read error, with its cause, or a failed delivery; read once the filter has stopped.
    void CompleteEnd(StreamEnd *end) const;
    // Releases the filter.
    void Release() { source.Reset(); }

private:
    const std::unique_ptr<AudioInput> input;
    ComPtr<CToolSource> source;
};
