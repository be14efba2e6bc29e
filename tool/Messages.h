// What the user sees on standard error: one sentence per failure, a progress line while a
// terminal watches, and a one-line summary at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "StreamFormat.h"

// "1:02:03.250", "2:03.250" or "3.250 s": a count of frames at the rate as a duration,
// cut to the millisecond.
std::string FormatDuration(std::int64_t frames, std::int32_t samplesPerSec);

class Console {
public:
    // quiet: neither progress nor summary. The progress line needs a terminal as well.
    explicit Console(bool quiet);

    // "wavwriter: <sentence>" on standard error; ends a progress line first.
    void Fail(const std::string &sentence);
    // The summary line, unless quiet.
    void Summary(const std::string &line);

    // Starts the clock of the throughput.
    void StartProgress(const StreamFormat &format, std::int64_t totalBytes);
    // Redraws the progress line for the bytes of the stream consumed so far, at most a few
    // times a second. totalBytes of 0: unknown.
    void Progress(std::int64_t position);
    // Clears the progress line.
    void EndProgress();

private:
    bool quiet;
    bool showProgress;
    bool progressShown = false;
    std::size_t drawnLength = 0;
    StreamFormat format;
    std::int64_t totalBytes = 0;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastDrawn;
};
