/*
 * Words formats, durations and failures for the user and keeps one progress line redrawn in place
 * on standard error. StartProgress sets the format, total and clock that Progress calculates with,
 * so it comes first. Progress remembers the length it drew; EndProgress uses that to blank the
 * line, and Fail and Summary call it so that their text starts on a clean one.
 */
#include "Messages.h"

#include <cstdio>

#include "HostSystem.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

} // namespace

std::string DescribeFormat(const StreamFormat &format)
{
    return std::to_string(format.bitsPerSample) + "-bit " + (format.isFloat ? "float" : "PCM") + ", " +
           std::to_string(format.channels) + (format.channels == 1 ? " channel, " : " channels, ") +
           std::to_string(format.samplesPerSec) + " Hz";
}

std::string FormatDuration(std::int64_t frames, std::int32_t samplesPerSec)
{
    // Whole seconds and the remainder are scaled separately, so a large frame count is not
    // multiplied by 1000 first. At 44,100 Hz, 143,325 frames are 3 s and 11,025 frames, 3000 + 250
    // ms, shown as "3.250 s". A rate of 0 or less gives 0.
    const std::int64_t milliseconds = samplesPerSec > 0 ? frames / samplesPerSec * 1000 +
                                                              frames % samplesPerSec * 1000 / samplesPerSec
                                                        : 0;
    const std::int64_t seconds = milliseconds / 1000;
    char text[64];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                      static_cast<long long>(milliseconds % 1000));
    } else if (seconds >= 60) {
        std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60), static_cast<long long>(milliseconds % 1000));
    } else {
        std::snprintf(text, sizeof text, "%lld.%03lld s", static_cast<long long>(seconds),
                      static_cast<long long>(milliseconds % 1000));
    }
    return text;
}

// Progress also needs a terminal, since a redirected stream would collect every redraw.
Console::Console(bool quiet) : quiet(quiet), showProgress(!quiet && StderrIsTerminal()) {}

// Printed even when quiet.
void Console::Fail(const std::string &sentence)
{
    EndProgress();
    std::fprintf(stderr, "wavwriter: %s\n", sentence.c_str());
}

void Console::Summary(const std::string &line)
{
    if (quiet)
        return;
    EndProgress();
    std::fprintf(stderr, "%s\n", line.c_str());
}

void Console::StartProgress(const StreamFormat &streamFormat, std::int64_t total)
{
    format = streamFormat;
    totalBytes = total;
    // A steady clock, so that setting the system time cannot distort the rate or the redraw
    // interval.
    started = std::chrono::steady_clock::now();
    lastDrawn = started;
}

void Console::Progress(std::int64_t position)
{
    if (!showProgress)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once, because no line is shown yet.
    if (progressShown && now - lastDrawn < kRedrawInterval)
        return;
    lastDrawn = now;

    const int blockAlign = format.BlockAlign();
    // An incomplete last frame is dropped by the division.
    const std::int64_t frames = blockAlign > 0 ? position / blockAlign : 0;
    const double seconds = std::chrono::duration<double>(now - started).count();
    const double mebibytesPerSecond = seconds > 0 ? position / seconds / (1024.0 * 1024.0) : 0;
    std::string line = "  " + FormatDuration(frames, format.samplesPerSec);
    if (totalBytes > 0 && blockAlign > 0) {
        line += " of " + FormatDuration(totalBytes / blockAlign, format.samplesPerSec);
        // Rounded down, so 999 of 1000 bytes is still 99%; a position past the total stays at
        // 100%.
        line += "  " + std::to_string(position >= totalBytes ? 100 : position * 100 / totalBytes) + "%";
    }
    char rate[32];
    std::snprintf(rate, sizeof rate, "  %.1f MiB/s", mebibytesPerSecond);
    line += rate;
    // Back to the line's start; spaces cover what is left of a longer line before.
    const std::size_t length = line.size();
    // After a 40-character line, a new one of 37 gets 3 spaces. The length taken before padding is
    // remembered, or the line could never become shorter again.
    if (line.size() < drawnLength)
        line.append(drawnLength - line.size(), ' ');
    std::fprintf(stderr, "\r%s", line.c_str());
    // The line has no line break to push it out of a buffer.
    std::fflush(stderr);
    drawnLength = length;
    progressShown = true;
}

void Console::EndProgress()
{
    if (!progressShown)
        return;
    // The second return leaves the cursor at the start for whatever is printed next.
    std::fprintf(stderr, "\r%s\r", std::string(drawnLength, ' ').c_str());
    std::fflush(stderr);
    drawnLength = 0;
    progressShown = false;
}
