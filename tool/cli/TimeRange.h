// The range the user asked for, resolved against the input's sample rate (and, for a point
// counted back from the end, its length) into the times the writer is given and the sample
// frames it will cut at.
#pragma once

#include <cstdint>
#include <optional>

#include "timetext/FrameTime.h"
#include "timetext/TimeArgument.h"

struct TimeRange {
    std::optional<TimeArgument> start;    // none: from the start
    std::optional<TimeArgument> stop;     // none: to the end (or for the duration)
    std::optional<TimeArgument> duration; // the length from the start, in place of a stop
};

struct ResolvedRange {
    std::int64_t startTime = 0; // for IWavWriterConfig::SetStartTime
    std::int64_t stopTime = 0;  // for IWavWriterConfig::SetStopTime; 0: no end
    std::int64_t startFrame = 0;
    std::optional<std::int64_t> stopFrame;
};

enum class RangeProblem {
    None,
    TooLarge,       // a time whose frame the writer cannot compute in 64 bits
    StartAfterStop, // the writer refuses such a range
    Empty,          // the range holds no whole frame (a stop of 0 included)
    LengthUnknown,  // a point counted from the end of an input whose length is not known
    BeforeTheStart, // a point counted from the end lies before the input's start
};

// Resolves the range at the rate (> 0) for an input of inputFrames (-1: not known). A point
// counted back from the end lies in the frame where that instant falls: the input's length
// less the time's frames rounded up ("-1s" the last frame). A duration ends the range that
// long after its start: a time after the start's time, a count of frames after its frame. On
// a problem *resolved holds what could be resolved.
RangeProblem ResolveRange(const TimeRange &range, std::int32_t samplesPerSec, std::int64_t inputFrames,
                          ResolvedRange *resolved);

// The range of a stream that begins at the range's start frame (the input read from there):
// the same frames, counted from that frame, so that the writer cuts the stream where it cut
// the whole input.
ResolvedRange RangeFromItsStart(const ResolvedRange &range, std::int32_t samplesPerSec);
