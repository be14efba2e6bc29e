/*
 * Formats the progress line and the durations in it, keeping no state between calls. ProgressLine
 * first clamps the stream position to the range; duration, percentage, throughput, speed and time
 * left are then worked out from that clamped byte count. SpeedText relies on this: with a known
 * total, written never exceeds it, so the time left cannot turn negative.
 */
#include "tool/cli/ProgressLine.h"

#include <algorithm>
#include <cstdio>

std::string FormatDuration(std::int64_t frames, std::int32_t samplesPerSec)
{
    // Whole seconds and the remainder are scaled apart, since frames * 1000 could overflow for a
    // huge count. 143325 frames at 44100 Hz are 3 s and 11025 frames, so 3000 + 250 = 3250 ms; a
    // rate of 0 or less gives 0.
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

std::string FormatLength(std::int64_t frames, std::int32_t samplesPerSec)
{
    const std::string duration = FormatDuration(frames, samplesPerSec);
    // Comparing the texts catches a length that the cut to milliseconds hides: at 44100 Hz, 10
    // frames give 0 ms and become a count, while 45 stay "0.001 s".
    if (frames <= 0 || duration != FormatDuration(0, samplesPerSec))
        return duration;
    return std::to_string(frames) + (frames == 1 ? " sample frame" : " sample frames");
}

namespace {

// "12 s left", "2:05 left", "1:02:03 left": whole seconds, rounded up.
std::string TimeLeftText(double seconds)
{
    const auto truncated = static_cast<long long>(seconds);
    // Rounding comes before the choice of form, so 59.2 becomes 60 and shows as "1:00 left".
    const long long whole = truncated + (seconds > static_cast<double>(truncated) ? 1 : 0);
    char text[48];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld left", whole / 3600, whole / 60 % 60, whole % 60);
    else if (whole >= 60)
        std::snprintf(text, sizeof text, "%lld:%02lld left", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld s left", whole);
    return text;
}

// The speed as a multiple of real time and the time left, after `seconds` of writing
// `written` bytes of `total` (0: not known).
std::string SpeedText(const StreamFormat &format, std::int64_t written, std::int64_t total, double seconds)
{
    const double bytesPerSecond = static_cast<double>(format.BlockAlign()) * format.samplesPerSec;
    if (seconds <= 0 || bytesPerSecond <= 0)
        return std::string();
    char speed[32];
    // 1764000 bytes at 176400 bytes per second are 10 s of audio; written in 2 s they show as
    // "5.0x".
    std::snprintf(speed, sizeof speed, "  %.1fx", written / bytesPerSecond / seconds);
    std::string text = speed;
    if (total > 0 && written > 0)
        text += "  " + TimeLeftText((total - written) * seconds / written);
    return text;
}

} // namespace

std::string ProgressLine(const StreamFormat &format, const ProgressRange &range, std::int64_t position,
                         double seconds)
{
    const int blockAlign = format.BlockAlign();
    // Until the range is reached the position lies below startByte, which counts as nothing
    // written.
    std::int64_t written = std::max<std::int64_t>(0, position - range.startByte);
    if (range.bytes > 0)
        written = std::min(written, range.bytes);
    std::string line = "  " + FormatDuration(blockAlign > 0 ? written / blockAlign : 0, format.samplesPerSec);
    if (range.bytes > 0 && blockAlign > 0) {
        line += " of " + FormatDuration(range.bytes / blockAlign, format.samplesPerSec);
        line += "  " + std::to_string(written * 100 / range.bytes) + "%";
    }
    char rate[32];
    std::snprintf(rate, sizeof rate, "  %.1f MiB/s", seconds > 0 ? written / seconds / (1024.0 * 1024.0) : 0.0);
    return line + rate + SpeedText(format, written, range.bytes, seconds);
}
