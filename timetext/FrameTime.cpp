/*
 * Converts between stream times and frames in integer arithmetic, rounding down one way and up the
 * other.
 */
#include "timetext/FrameTime.h"

#include <limits>

#include "format/StreamTime.h"

std::int64_t FrameOfTime(std::int64_t time, std::int32_t samplesPerSec)
{
    return time * samplesPerSec / kUnitsPerSecond;
}

bool TimeOfFrames(std::int64_t frames, std::int32_t samplesPerSec, std::int64_t *time)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Leaves room for the rounding term too, so the sum below cannot overflow.
    if (frames > (kMax - (samplesPerSec - 1)) / kUnitsPerSecond)
        return false;
    *time = (frames * kUnitsPerSecond + samplesPerSec - 1) / samplesPerSec;
    return true;
}
