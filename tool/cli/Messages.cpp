#include "tool/cli/Messages.h"

#include <cstdio>

#include "tool/host_system/HostSystem.h"
#include "tool/host_system/WidePath.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

} // namespace

std::string DescribeFormat(const StreamFormat &format)
{
    return std::to_string(format.bitsPerSample) + "-bit " + (format.isFloat ? "float" : "PCM") + ", " +
           std::to_string(format.channels) + (format.channels == 1 ? " channel, " : " channels, ") +
           std::to_string(format.samplesPerSec) + " Hz";
}

Console::Console(bool quiet) : quiet(quiet), showProgress(!quiet && StderrIsTerminal()) {}

void Console::Fail(const std::string &sentence)
{
    EndProgress();
    WriteStderr("wavwriter: " + sentence + "\n");
}

void Console::Summary(const std::string &line)
{
    if (quiet)
        return;
    EndProgress();
    WriteStderr(line + "\n");
}

void Console::StartProgress(const StreamFormat &streamFormat, const ProgressRange &written)
{
    format = streamFormat;
    range = written;
    started = std::chrono::steady_clock::now();
    lastDrawn = started;
}

void Console::Progress(std::int64_t position)
{
    if (!showProgress)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (progressShown && now - lastDrawn < kRedrawInterval)
        return;
    lastDrawn = now;

    std::string line = ProgressLine(format, range, position, std::chrono::duration<double>(now - started).count());
    // Back to the line's start; spaces cover what is left of a longer line before.
    const std::size_t length = line.size();
    if (line.size() < drawnLength)
        line.append(drawnLength - line.size(), ' ');
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    drawnLength = length;
    progressShown = true;
}

void Console::EndProgress()
{
    if (!progressShown)
        return;
    std::fprintf(stderr, "\r%s\r", std::string(drawnLength, ' ').c_str());
    std::fflush(stderr);
    drawnLength = 0;
    progressShown = false;
}

std::string Quoted(const std::string &output)
{
    return output == "-" ? "standard output" : "'" + ShownName(output) + "'";
}

std::string InputName(const std::string &input)
{
    return input == "-" ? "standard input" : "input '" + ShownName(input) + "'";
}
