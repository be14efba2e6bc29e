// wavwriter: trims an audio file to a time range and stores it as a WAV file (or as raw
// samples), streaming it through the Zelvo WAV writer.
#include <cstdio>
#include <string>
#include <vector>

#include "Messages.h"
#include "Options.h"
#include "Trim.h"

namespace {

constexpr int kExitUsage = 2;

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!ParseOptions(arguments, &options, &error)) {
        std::fprintf(stderr, "wavwriter: %s\nTry 'wavwriter --help'.\n", error.c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    Console console(options.quiet);
    return RunTrim(options, console);
}
