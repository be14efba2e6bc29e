// What the user sees on standard error: one sentence per failure, a progress line while a
// terminal watches, and a one-line summary at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "tool/cli/ProgressLine.h"
#include "tool/cli/StreamFormat.h"

class Console {
public:
    // quiet: neither progress nor summary. The progress line needs a terminal as well.
    explicit Console(bool quiet);

    // "wavwriter: <sentence>" on standard error; ends a progress line first.
    void Fail(const std::string &sentence);
    // The summary line, unless quiet.
    void Summary(const std::string &line);

    // Starts the clock of the throughput; the line measures the range being written.
    void StartProgress(const StreamFormat &format, const ProgressRange &range);
    // Redraws the progress line for the bytes of the stream consumed so far, at most a few
    // times a second.
    void Progress(std::int64_t position);
    // Clears the progress line.
    void EndProgress();

private:
    bool quiet;
    bool showProgress;
    bool progressShown = false;
    std::size_t drawnLength = 0;
    StreamFormat format;
    ProgressRange range;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastDrawn;
};

// The output as sentences name it: 'name' (shown), or standard output for "-".
std::string Quoted(const std::string &output);
// The input as sentences name it: input 'name' (shown), or standard input for "-".
std::string InputName(const std::string &input);
