// The progress line and the durations it shows, free of any platform call (the tool's own
// tests check them).
#pragma once

#include <cstdint>
#include <string>

#include "tool/cli/StreamFormat.h"

// "1:02:03.250", "2:03.250" or "3.250 s": a count of frames at the rate as a duration,
// cut to the millisecond.
std::string FormatDuration(std::int64_t frames, std::int32_t samplesPerSec);

// A length as a summary shows it: FormatDuration, or the count of sample frames ("10 sample
// frames") when a length of frames would show as 0.000 s.
std::string FormatLength(std::int64_t frames, std::int32_t samplesPerSec);

// The part of the stream being written: the range from its first byte, rangeBytes long
// (0: its end is not known).
struct ProgressRange {
    std::int64_t startByte = 0;
    std::int64_t bytes = 0;
};

// The line for a stream position (bytes of the stream consumed, before the range included)
// after `seconds` of writing: how much of the range is written, of how much, the percentage,
// the throughput of the range's bytes, and once time has passed the speed as a multiple of
// real time (the audio's duration written per second) and, when the range's end is known
// and something is written, the time left at that speed.
std::string ProgressLine(const StreamFormat &format, const ProgressRange &range, std::int64_t position,
                         double seconds);
