/*
 * Turns the command line into an Options value and supplies the help and version texts.
 * ParseOptions walks the arguments once: FindOption looks up each option in kOptions, the row's
 * flag picks the case that stores its value, and the other arguments are collected as names. A
 * mistake does not stop the walk, so a later --help or --version still takes effect, but only the
 * first mistake is reported. The names are counted and checked after the walk.
 */
#include "tool/Options.h"

namespace {

// Ties a row of kOptions to its case in ParseOptions. That switch has no default, so a new flag
// needs both, or the option is accepted and does nothing.
enum class Flag { Start, Stop, Raw, Rf64, Layout, Sync, Quiet, Help, Version, Module };

struct OptionName {
    const char *longName;
    const char *shortName; // nullptr: none
    Flag flag;
    // Decides whether the next argument is consumed. With a wrong entry here, an option's value
    // would be counted as INPUT or OUTPUT, or a name would be swallowed as a value.
    bool takesValue;
};

const OptionName kOptions[] = {
    {"--start", nullptr, Flag::Start, true},
    {"--stop", nullptr, Flag::Stop, true},
    {"--raw", nullptr, Flag::Raw, false},
    {"--rf64", nullptr, Flag::Rf64, true},
    {"--layout", nullptr, Flag::Layout, true},
    {"--sync", nullptr, Flag::Sync, false},
    {"--quiet", "-q", Flag::Quiet, false},
    {"--help", "-h", Flag::Help, false},
    {"--version", nullptr, Flag::Version, false},
    {"--module", nullptr, Flag::Module, true},
};

// Names have to match in full, so "--sta" is unknown rather than short for "--start". The result
// points into the static table and needs no release; null means unknown.
const OptionName *FindOption(const std::string &name)
{
    for (const OptionName &option : kOptions) {
        // The null test has to come first, because comparing a std::string with a null pointer is
        // undefined.
        if (name == option.longName || (option.shortName && name == option.shortName))
            return &option;
    }
    return nullptr;
}

struct Rf64Name {
    const char *name;
    Rf64Choice choice;
};

const Rf64Name kRf64Names[] = {{"auto", Rf64Choice::Auto}, {"never", Rf64Choice::Never}, {"always", Rf64Choice::Always}};

// A lone "-" is not an option, so it can stand for standard input or output. Any longer argument
// with a leading dash is one, and a file of such a name has to follow "--".
bool IsOption(const std::string &argument) { return argument.size() > 1 && argument[0] == '-'; }

} // namespace

// Starts from default options, so nothing survives from an earlier use of the same object. On
// false, *error holds one sentence and *options may be partly filled, with input and output still
// unset. On true, those two are set unless help or version was asked for.
bool ParseOptions(const std::vector<std::string> &arguments, Options *options, std::string *error)
{
    *options = Options{};
    std::string firstError;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    // Later sentences are dropped, since they may only follow from the first mistake.
    const auto fail = [&firstError](const std::string &sentence) {
        if (firstError.empty())
            firstError = sentence;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Options and names may be mixed in any order until "--"; after it even "--raw" is a name.
        if (optionsEnded || !IsOption(argument)) {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" or "--name value".
        const std::size_t equals = argument.find('=');
        // Without a "=", equals is npos and substr returns the whole argument. Only the first "="
        // separates, so "--module=a=b" gives the path "a=b".
        const std::string name = argument.substr(0, equals);
        const OptionName *option = FindOption(name);
        if (!option) {
            // Whether an unknown option takes a value cannot be told, so an argument after it is
            // treated on its own. The name count that this may upset is not checked once an error
            // is recorded.
            fail("unknown option '" + name + "'.");
            continue;
        }
        std::string value;
        if (option->takesValue) {
            // "--start=" passes an empty value on; judging it is left to the option's case below.
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // Takes the next argument whatever it looks like: in "--start --raw" the time is
                // "--raw". Advancing i keeps the loop from seeing that argument again.
                value = arguments[++i];
            } else {
                fail("option '" + name + "' needs a value.");
                continue;
            }
        } else if (equals != std::string::npos) {
            // Catches forms such as "--raw=yes", which would otherwise switch the option on
            // whatever the value says.
            fail("option '" + name + "' takes no value.");
            continue;
        }

        switch (option->flag) {
        case Flag::Start:
        case Flag::Stop: {
            TimeArgument time;
            std::string timeError;
            // Both times are parsed alike, and the flag only picks where the result goes. It is
            // stored after a successful parse, so a bad time never reaches the range. When an
            // option is repeated, the last valid value stays.
            if (!ParseTimeArgument(value, &time, &timeError))
                fail(name + ": " + timeError);
            else
                (option->flag == Flag::Start ? options->range.start : options->range.stop) = time;
            break;
        }
        case Flag::Raw:
            options->raw = true;
            break;
        case Flag::Rf64: {
            // Still null after the loop when no name matched; the comparison is exact, so "Auto"
            // is refused.
            const Rf64Name *found = nullptr;
            for (const Rf64Name &choice : kRf64Names)
                if (value == choice.name)
                    found = &choice;
            if (found)
                options->rf64 = found->choice;
            else
                fail("option '--rf64' takes auto, never or always, not '" + value + "'.");
            break;
        }
        case Flag::Layout:
            if (value == "auto")
                options->layout = LayoutChoice::Auto;
            else if (value == "canonical")
                options->layout = LayoutChoice::Canonical;
            else
                fail("option '--layout' takes auto or canonical, not '" + value + "'.");
            break;
        case Flag::Sync:
            options->sync = true;
            break;
        case Flag::Quiet:
            options->quiet = true;
            break;
        case Flag::Help:
            options->help = true;
            break;
        case Flag::Version:
            options->version = true;
            break;
        case Flag::Module:
            if (value.empty())
                fail("option '--module' needs a path.");
            options->modulePath = value;
            break;
        }
    }

    // Tested before the errors, so "--bogus --help" succeeds, and neither INPUT nor OUTPUT is
    // required.
    if (options->help || options->version)
        return true;
    if (firstError.empty()) {
        // One name is taken as INPUT, so the sentence then says that OUTPUT is missing; without
        // any, both are named.
        if (positional.size() != 2) {
            fail(positional.size() < 2 ? "missing " + std::string(positional.empty() ? "INPUT and OUTPUT" : "OUTPUT") + "."
                                       : "too many arguments: expected INPUT and OUTPUT.");
        } else if (positional[0].empty() || positional[1].empty()) {
            fail(std::string(positional[0].empty() ? "INPUT" : "OUTPUT") + " is an empty name.");
        } else if (positional[1] == "-" && !options->raw) {
            fail("OUTPUT '-' (standard output) needs --raw: a WAV file is finished by rewriting its header.");
        }
    }
    if (!firstError.empty()) {
        *error = firstError;
        return false;
    }
    // Exactly two non-empty names are left at this point, so both indexes exist.
    options->input = positional[0];
    options->output = positional[1];
    return true;
}

// The option list here is written by hand and not derived from kOptions, so a change to the table
// has to be repeated in this text.
std::string UsageText()
{
    // Adjacent literals join into one before any + applies. Wrapping the variable's name in
    // std::string makes each + a string concatenation, since two plain literals cannot be added.
    return "usage: wavwriter [options] INPUT OUTPUT\n"
           "\n"
           "Streams INPUT ('-': standard input) through the Zelvo WAV writer and stores\n"
           "the audio, trimmed to an optional range, as the WAV file OUTPUT.\n"
           "\n"
           "options:\n"
           "  --start TIME   start of the range (default: the start of INPUT)\n"
           "  --stop TIME    end of the range (default: the end of INPUT)\n"
           "  --raw          write the range's raw sample bytes, no WAV header;\n"
           "                 OUTPUT '-' is standard output\n"
           "  --rf64 WHEN    when the WAV file is RF64-ready: auto (the default) when\n"
           "                 the range could pass the 4 GiB of a plain WAV file or\n"
           "                 the input's length is unknown; never (such a range is\n"
           "                 refused); always. An RF64-ready file has an 80-byte\n"
           "                 header and stays a plain WAV file up to 4,294,967,222\n"
           "                 bytes of audio; past that it becomes RF64\n"
           "  --layout HOW   the WAV header: auto (the default) keeps the input's own\n"
           "                 format (WAVE_FORMAT_EXTENSIBLE with the speaker mask and\n"
           "                 valid bits, float with its fact chunk) when it has more\n"
           "                 than two channels, more than 16 bits, fewer valid bits\n"
           "                 than its container, a speaker mask, or float samples,\n"
           "                 and writes the canonical header otherwise; canonical\n"
           "                 always writes the plain PCM or float tag's header\n"
           "  --sync         durable: flush the audio to the device before each\n"
           "                 header update and the header after it, so that the file\n"
           "                 survives a power cut (slower)\n"
           "  -q, --quiet    no progress line and no summary\n"
           "  --module PATH  the writer's module (default: $" +
           std::string(kModuleEnvironmentVariable) +
           ", else\n"
           "                 ZelvoWavWriter.ax beside this program)\n"
           "  -h, --help     this text\n"
           "  --version      the program's version\n"
           "\n"
           "TIME is seconds with a fraction (1.5), [[hh:]mm:]ss[.fff] (1:02:03.25), or a\n"
           "count of sample frames (44100s). Times are exact to 100 ns; a time inside a\n"
           "frame starts at that frame.\n"
           "\n"
           "Exit status: 0 success, 1 any other failure, 2 usage error, 128 + the\n"
           "signal's number when a signal ended the run (130 for Ctrl-C).\n";
}

// Beginning with a std::string lets the + operators join the parts as text.
std::string VersionText() { return std::string("wavwriter ") + ZELVO_VERSION + "\n"; }
