// The command line: wavwriter [options] INPUT OUTPUT.
#pragma once

#include <string>
#include <vector>

#include "tool/cli/Tags.h"
#include "tool/cli/TimeRange.h"

// When the WAV output is RF64-ready (the writer's large-file mode 1): auto, only when the
// output could pass what a canonical WAV header describes (or the input's length is unknown);
// never, a range past that is refused; always, for any size.
enum class Rf64Choice { Auto, Never, Always };

// The WAV header's layout: auto, the stream's own format (the writer's header layout 1) when
// the plain tags would lose something of the input (StreamFormat::NeedsItsOwnHeader),
// otherwise the canonical one; canonical, the plain tag's 16-byte fmt chunk (layout 0) always.
enum class LayoutChoice { Auto, Canonical };

struct Options {
    std::string input;  // "-": standard input
    std::string output; // "-" with --raw: standard output
    TimeRange range;
    bool raw = false;
    Rf64Choice rf64 = Rf64Choice::Auto;
    LayoutChoice layout = LayoutChoice::Auto;
    bool sync = false;      // the writer's durable flush mode
    TagChoice tags;         // --no-tags, --tag ID=TEXT (checked: an INFO id, UTF-8 text), --bext
    bool noClobber = false; // an existing OUTPUT is refused, never replaced
    bool quiet = false;
    bool help = false;
    bool version = false;
    std::string modulePath; // empty: not given
};

// The environment variable naming the module when --module is not given.
inline constexpr const char *kModuleEnvironmentVariable = "ZELVO_WAVWRITER_MODULE";

// Parses the arguments after the program name: long options as "--name value" or
// "--name=value", short ones alone or bundled ("-qn", "-qt 5", "-qt5": a short option that
// takes a value takes the rest of its argument, or the next one). On a usage error returns
// false with *error set to one sentence: among others --stop given with --duration, and a WAV
// OUTPUT whose extension names another format (OutputFormatOfName). --help and --version win
// over every other error.
bool ParseOptions(const std::vector<std::string> &arguments, Options *options, std::string *error);

// The format an output's name names by its extension ("FLAC" for "x.flac", in any case),
// when it is one the tool does not write as WAV; nullptr for ".wav" and any name the table
// does not know.
const char *OutputFormatOfName(const std::string &name);

// The text that --help prints.
std::string UsageText();

// The line that --version prints: "wavwriter <version>".
std::string VersionText();
