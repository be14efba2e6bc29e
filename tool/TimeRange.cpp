#include "tool/TimeRange.h"

#include <limits>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The writer's time for the argument, and the frame it cuts at; false when either leaves 64 bits.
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

} // namespace

std::int64_t FrameOfTime(std::int64_t time, std::int32_t samplesPerSec)
{
    return time * samplesPerSec / kUnitsPerSecond;
}

bool TimeOfFrames(std::int64_t frames, std::int32_t samplesPerSec, std::int64_t *time)
{
    if (frames > (kMax - (samplesPerSec - 1)) / kUnitsPerSecond)
        return false;
    *time = (frames * kUnitsPerSecond + samplesPerSec - 1) / samplesPerSec;
    return true;
}

RangeProblem ResolveRange(const TimeRange &range, std::int32_t samplesPerSec, ResolvedRange *resolved)
{
    *resolved = ResolvedRange{};
    if (range.start && !Resolve(*range.start, samplesPerSec, &resolved->startTime, &resolved->startFrame))
        return RangeProblem::TooLarge;
    if (!range.stop)
        return RangeProblem::None;

    std::int64_t stopTime = 0;
    std::int64_t stopFrame = 0;
    if (!Resolve(*range.stop, samplesPerSec, &stopTime, &stopFrame))
        return RangeProblem::TooLarge;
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
