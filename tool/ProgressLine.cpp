/*
 * Builds the progress text: the time written, the total and percentage when the range's size is
 * known, and the speed. ProgressLine turns bytes into frames by the format's block size, and
 * FormatDuration turns frames into a time.
 */
#include "tool/ProgressLine.h"

#include <algorithm>
#include <cstdio>

std::string FormatDuration(std::int64_t frames, std::int32_t samplesPerSec)
{
    // Whole seconds and the remainder are scaled apart, so a large frame count is not multiplied
    // by 1000 before it is divided. At 44100 Hz, 66150 frames give 1000 + 22050 * 1000 / 44100 =
    // 1500 ms, shown as "1.500 s".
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

std::string ProgressLine(const StreamFormat &format, const ProgressRange &range, std::int64_t position,
                         double seconds)
{
    const int blockAlign = format.BlockAlign();
    // A position before the range counts as nothing written, and the cap below keeps the
    // percentage from passing 100.
    std::int64_t written = std::max<std::int64_t>(0, position - range.startByte);
    if (range.bytes > 0)
        written = std::min(written, range.bytes);
    std::string line = "  " + FormatDuration(blockAlign > 0 ? written / blockAlign : 0, format.samplesPerSec);
    // Without a positive size there is no total to show or to divide by.
    if (range.bytes > 0 && blockAlign > 0) {
        line += " of " + FormatDuration(range.bytes / blockAlign, format.samplesPerSec);
        line += "  " + std::to_string(written * 100 / range.bytes) + "%";
    }
    char rate[32];
    std::snprintf(rate, sizeof rate, "  %.1f MiB/s", seconds > 0 ? written / seconds / (1024.0 * 1024.0) : 0.0);
    return line + rate;
}
