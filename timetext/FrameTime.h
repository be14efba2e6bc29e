// Sample frames and stream times (100 ns units) at a sample rate (> 0), converted as the
// writer converts them.
#pragma once

#include <cstdint>

// The frame the writer cuts a time to: floor(time * rate / 10^7), as its conversion does.
std::int64_t FrameOfTime(std::int64_t time, std::int32_t samplesPerSec);

// The time for a count of frames: the smallest time that the writer's truncating conversion
// turns back into exactly that count, ceil(frames * 10^7 / rate). false when it does not fit.
bool TimeOfFrames(std::int64_t frames, std::int32_t samplesPerSec, std::int64_t *time);
