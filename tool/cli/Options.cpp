#include "tool/cli/Options.h"

#include <cctype>
#include <optional>

#include "format/WavLimits.h"
#include "tool/host_system/WidePath.h"

namespace {

enum class Flag { Start, Stop, Duration, Raw, Rf64, Layout, Sync, NoTags, Tag, Bext, NoClobber, Quiet, Help, Version, Module };

struct OptionName {
    const char *longName;
    char shortName; // '\0': none
    Flag flag;
    bool takesValue;
};

const OptionName kOptions[] = {
    {"--start", '\0', Flag::Start, true},
    {"--stop", '\0', Flag::Stop, true},
    {"--duration", 't', Flag::Duration, true},
    {"--raw", '\0', Flag::Raw, false},
    {"--rf64", '\0', Flag::Rf64, true},
    {"--layout", '\0', Flag::Layout, true},
    {"--sync", '\0', Flag::Sync, false},
    {"--no-tags", '\0', Flag::NoTags, false},
    {"--tag", '\0', Flag::Tag, true},
    {"--bext", '\0', Flag::Bext, false},
    {"--no-clobber", 'n', Flag::NoClobber, false},
    {"--quiet", 'q', Flag::Quiet, false},
    {"--help", 'h', Flag::Help, false},
    {"--version", '\0', Flag::Version, false},
    {"--module", '\0', Flag::Module, true},
};

const OptionName *FindLongOption(const std::string &name)
{
    for (const OptionName &option : kOptions) {
        if (name == option.longName)
            return &option;
    }
    return nullptr;
}

const OptionName *FindShortOption(char name)
{
    for (const OptionName &option : kOptions) {
        if (option.shortName != '\0' && name == option.shortName)
            return &option;
    }
    return nullptr;
}

struct Rf64Name {
    const char *name;
    Rf64Choice choice;
};

const Rf64Name kRf64Names[] = {{"auto", Rf64Choice::Auto}, {"never", Rf64Choice::Never}, {"always", Rf64Choice::Always}};

// Extensions of the formats a WAV file must not be named as, and the format each names.
struct FormatExtension {
    const char *extension; // lower case, without the dot
    const char *format;
};

const FormatExtension kOtherFormats[] = {
    {"flac", "FLAC"},          {"mp3", "MP3"},
    {"mp2", "MPEG audio"},     {"ogg", "Ogg"},
    {"oga", "Ogg"},            {"opus", "Opus"},
    {"spx", "Speex"},          {"aif", "AIFF"},
    {"aiff", "AIFF"},          {"aifc", "AIFF-C"},
    {"m4a", "MPEG-4 audio"},   {"m4b", "MPEG-4 audio"},
    {"mp4", "MPEG-4"},         {"aac", "AAC"},
    {"ac3", "AC-3"},           {"dts", "DTS"},
    {"amr", "AMR"},            {"wma", "Windows Media Audio"},
    {"caf", "Core Audio"},     {"au", "Sun/NeXT audio"},
    {"snd", "Sun/NeXT audio"}, {"w64", "Wave64"},
    {"mka", "Matroska"},       {"webm", "WebM"},
    {"ape", "Monkey's Audio"}, {"wv", "WavPack"},
    {"mpc", "Musepack"},       {"tta", "TTA"},
    {"voc", "Creative Voice"},
};

// The extension of the name's last part, without the dot ("" when it has none: "x", ".flac").
std::string ExtensionOf(const std::string &name)
{
    const std::size_t separator = name.find_last_of("/\\");
    const std::size_t partStart = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot <= partStart)
        return std::string();
    return name.substr(dot + 1);
}

bool IsOption(const std::string &argument) { return argument.size() > 1 && argument[0] == '-'; }

// One pass over the arguments, keeping the first usage error.
class LineParser {
public:
    LineParser(const std::vector<std::string> &arguments, Options *options) : arguments(arguments), options(options) {}

    bool Parse(std::string *error)
    {
        *options = Options{};
        for (next = 0; next < arguments.size();)
            TakeArgument(arguments[next++]);
        if (options->help || options->version)
            return true;
        CheckRangeOptions();
        CheckTagOptions();
        CheckNames();
        if (!firstError.empty()) {
            *error = firstError;
            return false;
        }
        options->input = positional[0];
        options->output = positional[1];
        return true;
    }

private:
    void Fail(const std::string &sentence)
    {
        if (firstError.empty())
            firstError = sentence;
    }

    void TakeArgument(const std::string &argument)
    {
        if (optionsEnded || !IsOption(argument))
            positional.push_back(argument);
        else if (argument == "--")
            optionsEnded = true;
        else if (argument[1] == '-')
            TakeLongOption(argument);
        else
            TakeShortOptions(argument);
    }

    // "--name=value" or "--name value".
    void TakeLongOption(const std::string &argument)
    {
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionName *option = FindLongOption(name);
        if (!option) {
            Fail("unknown option '" + name + "'.");
            return;
        }
        if (!option->takesValue) {
            if (equals != std::string::npos)
                Fail("option '" + name + "' takes no value.");
            else
                Apply(*option, name, std::string());
            return;
        }
        std::string value;
        if (equals != std::string::npos)
            Apply(*option, name, argument.substr(equals + 1));
        else if (TakeNextValue(name, &value))
            Apply(*option, name, value);
    }

    // "-q", or a bundle "-qn", "-qt5", "-qt 5": the first that takes a value takes the rest.
    void TakeShortOptions(const std::string &argument)
    {
        for (std::size_t i = 1; i < argument.size(); ++i) {
            const std::string name = "-" + argument.substr(i, 1);
            const OptionName *option = FindShortOption(argument[i]);
            if (!option) {
                Fail("unknown option '" + name + "'" + (argument.size() > 2 ? " in '" + argument + "'" : "") + ".");
                return;
            }
            if (!option->takesValue) {
                Apply(*option, name, std::string());
                continue;
            }
            std::string value = argument.substr(i + 1);
            if (!value.empty() || TakeNextValue(name, &value))
                Apply(*option, name, value);
            return;
        }
    }

    bool TakeNextValue(const std::string &name, std::string *value)
    {
        if (next == arguments.size()) {
            Fail("option '" + name + "' needs a value.");
            return false;
        }
        *value = arguments[next++];
        return true;
    }

    void Apply(const OptionName &option, const std::string &name, const std::string &value)
    {
        switch (option.flag) {
        case Flag::Start:
            ApplyTime(name, value, ParseTimePoint, &options->range.start);
            break;
        case Flag::Stop:
            ApplyTime(name, value, ParseTimePoint, &options->range.stop);
            break;
        case Flag::Duration:
            ApplyTime(name, value, ParseTimeArgument, &options->range.duration);
            break;
        case Flag::Rf64:
            ApplyRf64(value);
            break;
        case Flag::Layout:
            ApplyLayout(value);
            break;
        case Flag::Tag:
            ApplyTag(value);
            break;
        case Flag::Module:
            if (value.empty())
                Fail("option '--module' needs a path.");
            options->modulePath = value;
            break;
        default:
            ApplySwitch(option.flag);
            break;
        }
    }

    using TimeParser = bool (*)(const std::string &, TimeArgument *, std::string *);

    void ApplyTime(const std::string &name, const std::string &value, TimeParser parse,
                   std::optional<TimeArgument> *time)
    {
        TimeArgument parsed;
        std::string timeError;
        if (parse(value, &parsed, &timeError))
            *time = parsed;
        else
            Fail(name + ": " + timeError);
    }

    void ApplyRf64(const std::string &value)
    {
        for (const Rf64Name &choice : kRf64Names) {
            if (value == choice.name) {
                options->rf64 = choice.choice;
                return;
            }
        }
        Fail("option '--rf64' takes auto, never or always, not '" + value + "'.");
    }

    void ApplyLayout(const std::string &value)
    {
        if (value == "auto")
            options->layout = LayoutChoice::Auto;
        else if (value == "canonical")
            options->layout = LayoutChoice::Canonical;
        else
            Fail("option '--layout' takes auto or canonical, not '" + value + "'.");
    }

    // "ID=TEXT": an INFO id and a text of UTF-8 within the writer's limit; an empty text
    // removes the id.
    void ApplyTag(const std::string &value)
    {
        const std::size_t equals = value.find('=');
        const std::string id = value.substr(0, equals);
        const std::string text = equals == std::string::npos ? std::string() : value.substr(equals + 1);
        if (equals == std::string::npos)
            Fail("option '--tag' takes ID=TEXT (INAM=Title), not '" + ShownName(value) + "'.");
        else if (!IsInfoTagId(id))
            Fail("--tag: '" + ShownName(id) + "' is not an INFO id: four printable ASCII characters starting with I (INAM, IART, "
                 "ICMT, ...).");
        else if (!IsUtf8(text))
            Fail("--tag " + id + ": the text is not UTF-8.");
        else if (text.size() > kMaxInfoTextBytes)
            Fail("--tag " + id + ": the text has " + std::to_string(text.size()) + " bytes, more than the " +
                 std::to_string(kMaxInfoTextBytes) + " an INFO entry takes.");
        else
            TakeTag(id, text);
    }

    // The last text given for an id wins, in the place of its first.
    void TakeTag(const std::string &id, const std::string &text)
    {
        std::vector<InfoTag> &tags = options->tags.tags;
        for (InfoTag &tag : tags) {
            if (tag.id == id) {
                tag.text = text;
                return;
            }
        }
        if (tags.size() == kMaxInfoEntries)
            Fail("--tag: more than " + std::to_string(kMaxInfoEntries) + " ids.");
        else
            tags.push_back({id, text});
    }

    // The options that take no value.
    void ApplySwitch(Flag flag)
    {
        switch (flag) {
        case Flag::Raw: options->raw = true; break;
        case Flag::Sync: options->sync = true; break;
        case Flag::NoTags: options->tags.keepInputTags = false; break;
        case Flag::Bext: options->tags.bext = true; break;
        case Flag::NoClobber: options->noClobber = true; break;
        case Flag::Quiet: options->quiet = true; break;
        case Flag::Help: options->help = true; break;
        case Flag::Version: options->version = true; break;
        default: break;
        }
    }

    void CheckRangeOptions()
    {
        if (options->range.stop && options->range.duration)
            Fail("--stop and --duration both end the range: give one of them.");
    }

    void CheckTagOptions()
    {
        if (options->raw && (!options->tags.tags.empty() || options->tags.bext))
            Fail(std::string(options->tags.bext ? "--bext" : "--tag") +
                 " writes a chunk of the WAV header, and --raw writes no header.");
    }

    // INPUT and OUTPUT, and what OUTPUT's name says of the output.
    void CheckNames()
    {
        if (!firstError.empty())
            return;
        if (positional.size() != 2) {
            Fail(positional.size() < 2 ? "missing " + std::string(positional.empty() ? "INPUT and OUTPUT" : "OUTPUT") + "."
                                       : "too many arguments: expected INPUT and OUTPUT.");
        } else if (positional[0].empty() || positional[1].empty()) {
            Fail(std::string(positional[0].empty() ? "INPUT" : "OUTPUT") + " is an empty name.");
        } else if (positional[1] == "-" && !options->raw) {
            Fail("OUTPUT '-' (standard output) needs --raw: a WAV file is finished by rewriting its header.");
        } else if (const char *format = options->raw ? nullptr : OutputFormatOfName(positional[1])) {
            Fail("OUTPUT ends in '." + ExtensionOf(positional[1]) + "', which names " + format +
                 ", but the tool writes WAV: name it .wav, or add --raw for the raw samples.");
        }
    }

    const std::vector<std::string> &arguments;
    Options *options;
    std::size_t next = 0;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    std::string firstError;
};

} // namespace

bool ParseOptions(const std::vector<std::string> &arguments, Options *options, std::string *error)
{
    return LineParser(arguments, options).Parse(error);
}

const char *OutputFormatOfName(const std::string &name)
{
    std::string extension = ExtensionOf(name);
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const FormatExtension &known : kOtherFormats) {
        if (extension == known.extension)
            return known.format;
    }
    return nullptr;
}

std::string UsageText()
{
    return "usage: wavwriter [options] INPUT OUTPUT\n"
           "\n"
           "Streams INPUT ('-': standard input) through the Zelvo WAV writer and stores\n"
           "the audio, trimmed to an optional range, as the WAV file OUTPUT.\n"
           "\n"
           "options:\n"
           "  --start TIME   start of the range (default: the start of INPUT)\n"
           "  --stop TIME    end of the range (default: the end of INPUT)\n"
           "  -t, --duration TIME\n"
           "                 length of the range, in place of --stop: it ends TIME\n"
           "                 after its start\n"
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
           "  --no-tags      leave out the input's tags (its INFO entries and bext\n"
           "                 chunk), which are otherwise copied\n"
           "  --tag ID=TEXT  set the INFO entry ID (INAM title, IART artist, ICMT\n"
           "                 comment, ICRD date, ...) to TEXT (UTF-8, at most 4096\n"
           "                 bytes); an empty TEXT removes it; repeatable\n"
           "  --bext         write a bext chunk whose time reference is the range's\n"
           "                 start in frames (an input's bext chunk is carried\n"
           "                 anyway, its reference moved by the start)\n"
           "  -n, --no-clobber\n"
           "                 never replace an existing OUTPUT: such a run is refused\n"
           "                 before anything is read (exit status 1)\n"
           "  -q, --quiet    no progress line and no summary\n"
           "  --module PATH  the writer's module (default: $" +
           std::string(kModuleEnvironmentVariable) +
           ", else\n"
           "                 ZelvoWavWriter.ax beside this program)\n"
           "  -h, --help     this text\n"
           "  --version      the program's version\n"
           "\n"
           "TIME is seconds with a fraction (1.5), [[hh:]mm:]ss[.fff] (1:02:03.25), or a\n"
           "count of sample frames: 10s is ten frames, not ten seconds (as in sox's\n"
           "trim; ffmpeg reads 10s as seconds). Times are exact to 100 ns; a time inside\n"
           "a frame starts at that frame. A start or stop with a leading '-' counts back\n"
           "from the end of INPUT (--start -10: the last ten seconds; --stop -10: all\n"
           "but them), which needs INPUT's length: a stream that does not declare it is\n"
           "refused, and so is a time back from the end longer than INPUT.\n"
           "\n"
           "OUTPUT is a WAV file: a name ending in another format's extension (.flac,\n"
           ".mp3, .ogg, .aiff, .m4a, ...) is refused, unless --raw.\n"
           "\n"
           "Exit status: 0 success, 1 any other failure, 2 usage error, 128 + the\n"
           "signal's number when a signal ended the run (130 for Ctrl-C).\n";
}

std::string VersionText() { return std::string("wavwriter ") + ZELVO_VERSION + "\n"; }
