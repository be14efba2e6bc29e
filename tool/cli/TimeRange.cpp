#include "tool/cli/TimeRange.h"

#include <limits>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The writer's time for a point counted from the start, and the frame it cuts at; false when
// either leaves 64 bits.
bool Resolve(const TimeArgument &argument, std::int32_t samplesPerSec, std::int64_t *time, std::int64_t *frame)
{
    if (argument.unit == TimeArgument::Unit::Frames) {
        if (!TimeOfFrames(argument.value, samplesPerSec, time))
            return false;
    } else {
        *time = argument.value;
    }
    if (*time > kMax / samplesPerSec)
        return false;
    *frame = FrameOfTime(*time, samplesPerSec);
    return true;
}

// The point as a count of frames from the input's start; a point from the start as it is.
RangeProblem FromTheStart(const TimeArgument &point, std::int32_t samplesPerSec, std::int64_t inputFrames,
                          TimeArgument *fromStart)
{
    if (!point.fromEnd) {
        *fromStart = point;
        return RangeProblem::None;
    }
    if (inputFrames < 0)
        return RangeProblem::LengthUnknown;
    std::int64_t back = point.value;
    if (point.unit == TimeArgument::Unit::Time) {
        if (point.value > (kMax - (kUnitsPerSecond - 1)) / samplesPerSec)
            return RangeProblem::TooLarge;
        back = (point.value * samplesPerSec + kUnitsPerSecond - 1) / kUnitsPerSecond;
    }
    if (back > inputFrames)
        return RangeProblem::BeforeTheStart;
    *fromStart = TimeArgument{TimeArgument::Unit::Frames, inputFrames - back};
    return RangeProblem::None;
}

// The start's time and frame (0 without a start).
RangeProblem ResolveStart(const TimeRange &range, std::int32_t samplesPerSec, std::int64_t inputFrames,
                          ResolvedRange *resolved)
{
    if (!range.start)
        return RangeProblem::None;
    TimeArgument start;
    const RangeProblem problem = FromTheStart(*range.start, samplesPerSec, inputFrames, &start);
    if (problem != RangeProblem::None)
        return problem;
    return Resolve(start, samplesPerSec, &resolved->startTime, &resolved->startFrame) ? RangeProblem::None
                                                                                       : RangeProblem::TooLarge;
}

// The end a duration gives after the resolved start.
bool ResolveDuration(const TimeArgument &duration, std::int32_t samplesPerSec, const ResolvedRange &start,
                     std::int64_t *stopTime, std::int64_t *stopFrame)
{
    const std::int64_t from = duration.unit == TimeArgument::Unit::Frames ? start.startFrame : start.startTime;
    if (duration.value > kMax - from)
        return false;
    return Resolve(TimeArgument{duration.unit, from + duration.value}, samplesPerSec, stopTime, stopFrame);
}

// The stop's time and frame, from the stop or from the duration (the range has one of them).
RangeProblem ResolveStop(const TimeRange &range, std::int32_t samplesPerSec, std::int64_t inputFrames,
                         const ResolvedRange &start, std::int64_t *stopTime, std::int64_t *stopFrame)
{
    if (range.duration)
        return ResolveDuration(*range.duration, samplesPerSec, start, stopTime, stopFrame) ? RangeProblem::None
                                                                                            : RangeProblem::TooLarge;
    TimeArgument stop;
    const RangeProblem problem = FromTheStart(*range.stop, samplesPerSec, inputFrames, &stop);
    if (problem != RangeProblem::None)
        return problem;
    return Resolve(stop, samplesPerSec, stopTime, stopFrame) ? RangeProblem::None : RangeProblem::TooLarge;
}

} // namespace

RangeProblem ResolveRange(const TimeRange &range, std::int32_t samplesPerSec, std::int64_t inputFrames,
                          ResolvedRange *resolved)
{
    *resolved = ResolvedRange{};
    RangeProblem problem = ResolveStart(range, samplesPerSec, inputFrames, resolved);
    if (problem != RangeProblem::None || (!range.stop && !range.duration))
        return problem;

    std::int64_t stopTime = 0;
    std::int64_t stopFrame = 0;
    problem = ResolveStop(range, samplesPerSec, inputFrames, *resolved, &stopTime, &stopFrame);
    if (problem != RangeProblem::None)
        return problem;
    resolved->stopTime = stopTime;
    resolved->stopFrame = stopFrame;
    if (resolved->startTime > stopTime)
        return RangeProblem::StartAfterStop;
    // A stop in frame 0 would read as "no end" to the writer; any stop at or before the
    // start's frame leaves nothing to write.
    if (stopFrame <= resolved->startFrame)
        return RangeProblem::Empty;
    return RangeProblem::None;
}

ResolvedRange RangeFromItsStart(const ResolvedRange &range, std::int32_t samplesPerSec)
{
    ResolvedRange shifted;
    if (range.stopFrame) {
        shifted.stopFrame = *range.stopFrame - range.startFrame;
        // No larger than the stop's own time, which fits.
        TimeOfFrames(*shifted.stopFrame, samplesPerSec, &shifted.stopTime);
    }
    return shifted;
}
