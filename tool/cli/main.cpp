// wavwriter: trims an audio file to a time range and stores it as a WAV file (or as raw
// samples), streaming it through the Zelvo WAV writer.
#include <cstdio>
#include <string>
#include <vector>

#include "tool/cli/Messages.h"
#include "tool/cli/Options.h"
#include "tool/run/RunTrim.h"

#ifdef _WIN32
#include "tool/host_system/WidePath.h"
#endif

namespace {

constexpr int kExitUsage = 2;

int RunTool(const std::vector<std::string> &arguments)
{
    Options options;
    std::string error;
    if (!ParseOptions(arguments, &options, &error)) {
        Console(false).Fail(error + "\nTry 'wavwriter --help'.");
        return kExitUsage;
    }
    if (options.help || options.version) {
        std::fputs((options.help ? UsageText() : VersionText()).c_str(), stdout);
        return 0;
    }
    Console console(options.quiet);
    return RunTrim(options, console);
}

} // namespace

#ifdef _WIN32
// The arguments exactly as given, in the platform's wide characters; the tool keeps them as
// UTF-8 and converts them back for every call that takes a name.
int wmain(int argc, wchar_t **argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Utf8Text(argv[i]));
    return RunTool(arguments);
}
#else
int main(int argc, char **argv) { return RunTool(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
