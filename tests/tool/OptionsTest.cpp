// The command line: what each accepted form sets, and that every usage error is refused
// with a sentence (the tool exits 2 for these); every table's rows print as their line.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tool/cli/Options.h"
#include "tests/tool/ToolPrinters.h"

namespace {

// Feeds argument lists to ParseOptions and compares the Options it fills, or the sentence it
// leaves in the error string, with what a table row expects. The larger tables are parameterized
// suites: a row struct carries the arguments and the expected values, PrintTo shows the arguments
// when a row fails, and one TEST_P checks the rows in turn. Expected times are kept as text and
// parsed by the same time parsers, so these tests cover where a value ends up, not how it is
// computed. Tests that need exact wording are plain TESTs below the tables. OutputFormatOfName,
// VersionText and UsageText are also called directly.
struct Accepted {
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
    bool raw;
    bool quiet;
    const char *start; // the start as the user wrote it, or nullptr
    std::string modulePath;
};

// googletest finds this overload through the row's own namespace, so it has to stay beside the
// struct. Without it a failing row would be shown as raw bytes.
void PrintTo(const Accepted &row, std::ostream *out) { PrintArguments(row.arguments, out); }

class AcceptedLine : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLine, SetsTheOptions)
{
    const Accepted &row = GetParam();
    Options options;
    std::string error;
    // An assertion that stops the test: after a refused line the comparisons below would only add
    // noise to the parser's own message.
    ASSERT_TRUE(ParseOptions(row.arguments, &options, &error)) << error;
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.input, row.input);
    EXPECT_EQ(options.output, row.output);
    EXPECT_EQ(options.raw, row.raw);
    EXPECT_EQ(options.quiet, row.quiet);
    EXPECT_EQ(options.modulePath, row.modulePath);
    // Checks presence in both directions, so a start nobody asked for fails too. It must stop the
    // test, because the dereference below relies on start having a value whenever the row gives
    // one.
    ASSERT_EQ(options.range.start.has_value(), row.start != nullptr);
    if (row.start) {
        TimeArgument expected;
        // ParseTimeArgument takes no leading '-', so a row of this table can only give a start
        // counted from the beginning. Starts counted from the end belong in the RangeLine table,
        // which uses ParseTimePoint.
        ASSERT_TRUE(ParseTimeArgument(row.start, &expected, &error));
        EXPECT_EQ(*options.range.start, expected);
    }
}

// Options may stand before or between the two names, and a value may follow '=' or be the next
// argument: "in --start=44100s out" still gives "in" and "out" as the names. The raw flag matters
// to the rows that write to "-", since the same output without --raw is among the refused lines.
INSTANTIATE_TEST_SUITE_P(
    Lines, AcceptedLine,
    testing::Values(Accepted{{"in.flac", "out.wav"}, "in.flac", "out.wav", false, false, nullptr, ""},
                    Accepted{{"--start", "1.5", "in", "out"}, "in", "out", false, false, "1.5", ""},
                    Accepted{{"in", "--start=44100s", "out"}, "in", "out", false, false, "44100s", ""},
                    Accepted{{"--raw", "in", "-"}, "in", "-", true, false, nullptr, ""},
                    // "-" as INPUT is standard input.
                    Accepted{{"-", "out.wav"}, "-", "out.wav", false, false, nullptr, ""},
                    Accepted{{"--raw", "-", "-"}, "-", "-", true, false, nullptr, ""},
                    Accepted{{"-q", "--raw", "in", "out.raw"}, "in", "out.raw", true, true, nullptr, ""},
                    Accepted{{"--quiet", "--module", "/m/Z.ax", "in", "out"}, "in", "out", false, true, nullptr, "/m/Z.ax"},
                    // After "--" a name that starts with a dash is a file.
                    Accepted{{"--", "-in.wav", "out"}, "-in.wav", "out", false, false, nullptr, ""},
                    // The last of two starts counts.
                    Accepted{{"--start", "1", "--start", "2", "in", "out"}, "in", "out", false, false, "2", ""}));

// The refused lines are the parameters themselves: a vector of strings, shown as its line.
struct Refused {
    // Wrapped in a struct because a bare vector of strings belongs to namespace std, where the
    // PrintTo below would not be looked up.
    std::vector<std::string> arguments;
};

void PrintTo(const Refused &row, std::ostream *out) { PrintArguments(row.arguments, out); }

class RefusedLine : public testing::TestWithParam<Refused> {};

// Accepts whatever sentence the parser gives, so a row passes on the first fault met, even an
// unintended one. Keep a new row correct in all but the point it is there for; exact messages are
// compared in the plain tests further down.
TEST_P(RefusedLine, IsAUsageError)
{
    Options options;
    std::string error;
    EXPECT_FALSE(ParseOptions(GetParam().arguments, &options, &error));
    // The string starts empty, so text in it can only come from this call.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.back(), '.') << error;
}

// An option that needs a value takes the next argument even if it was meant as a name: in "--rf64
// in out" the choice becomes "in", which is not one of the accepted words. Those words are matched
// with their case, hence "Always" and "Auto" here. The reverse also holds: a switch such as --raw
// or --sync is refused when '=' gives it a value.
INSTANTIATE_TEST_SUITE_P(Lines, RefusedLine,
                         testing::Values(Refused{{}}, Refused{{"in"}}, Refused{{"a", "b", "c"}},
                                         Refused{{"--bogus", "in", "out"}}, Refused{{"in", "out", "--start"}},
                                         Refused{{"--start", "abc", "in", "out"}},
                                         // A duration counts forward: it has no sign.
                                         Refused{{"--duration=-1", "in", "out"}}, Refused{{"-t", "-1", "in", "out"}},
                                         Refused{{"in", "-"}}, Refused{{"--raw=yes", "in", "out"}},
                                         Refused{{"--module=", "in", "out"}}, Refused{{"--rf64", "in", "out"}},
                                         Refused{{"--rf64=", "in", "out"}}, Refused{{"--rf64=Always", "in", "out"}},
                                         Refused{{"--rf64", "1", "in", "out"}}, Refused{{"--layout", "in", "out"}},
                                         Refused{{"--layout=", "in", "out"}},
                                         Refused{{"--layout=extensible", "in", "out"}},
                                         Refused{{"--layout=Auto", "in", "out"}}, Refused{{"--sync=yes", "in", "out"}},
                                         // --stop and --duration both end the range.
                                         Refused{{"--stop", "2", "--duration", "1", "in", "out"}},
                                         Refused{{"-t", "1", "in", "out", "--stop=-1"}},
                                         // A short option that takes a value at the end of the line.
                                         Refused{{"in", "out", "-t"}}, Refused{{"in", "out", "-qt"}},
                                         // An unknown letter in a bundle, and a bundle's value refused.
                                         Refused{{"-qx", "in", "out"}}, Refused{{"-qt", "x", "in", "out"}},
                                         Refused{{"--no-clobber=yes", "in", "out"}},
                                         // Back from the end: one '-' and a time behind it.
                                         Refused{{"--start", "-", "in", "out"}}, Refused{{"--start=--5", "in", "out"}},
                                         Refused{{"--stop", "-1.5s", "in", "out"}},
                                         Refused{{"--stop", "-1:60", "in", "out"}},
                                         // A WAV output named as another format.
                                         Refused{{"in", "out.flac"}}, Refused{{"in", "OUT.FLAC"}},
                                         Refused{{"in", "dir/take.aiff"}}, Refused{{"in", "x.mp3"}},
                                         Refused{{"in", "x.ogg"}}, Refused{{"in", "x.opus"}}, Refused{{"in", "x.m4a"}},
                                         Refused{{"in", "x.aif"}}, Refused{{"in", "x.aifc"}}, Refused{{"in", "x.caf"}},
                                         Refused{{"-n", "in", "x.wma"}}));

// The range's options: a start and a stop from either end, a duration in place of the stop,
// short options alone and bundled.
struct RangeLine {
    // Every row names "in" and "out.wav", because the test compares those two names as constants.
    std::vector<std::string> arguments;
    const char *start; // as the user wrote it (ParseTimePoint), or nullptr
    const char *stop;
    const char *duration; // ParseTimeArgument, or nullptr
    bool quiet;
    bool noClobber;
};

void PrintTo(const RangeLine &row, std::ostream *out) { PrintArguments(row.arguments, out); }

class RangeLines : public testing::TestWithParam<RangeLine> {};

// Compares one optional time with the text it should have come from; a null text means the option
// must be unset. The caller passes the parser that fits the option, and what names the field in a
// failure. The return type has to be void for the ASSERT macros, and a failed one leaves only this
// helper, so the caller still checks the remaining fields.
void ExpectTime(const std::optional<TimeArgument> &actual, const char *text,
                bool (*parse)(const std::string &, TimeArgument *, std::string *), const char *what)
{
    // Guards the dereference at the end: past this line, a text that is not null means actual
    // holds a value.
    ASSERT_EQ(actual.has_value(), text != nullptr) << what;
    if (!text)
        return;
    TimeArgument expected;
    std::string error;
    ASSERT_TRUE(parse(text, &expected, &error)) << error;
    EXPECT_EQ(*actual, expected) << what;
}

TEST_P(RangeLines, SetTheRangeAndTheSwitches)
{
    const RangeLine &row = GetParam();
    Options options;
    std::string error;
    ASSERT_TRUE(ParseOptions(row.arguments, &options, &error)) << error;
    EXPECT_EQ(options.input, "in");
    EXPECT_EQ(options.output, "out.wav");
    // Start and stop go through ParseTimePoint, which accepts a leading '-' for a time back from
    // the end, such as "-1:00". The duration goes through ParseTimeArgument, which has no sign.
    // Swapping the parsers would make the rows with negative times fail in the helper.
    ExpectTime(options.range.start, row.start, ParseTimePoint, "start");
    ExpectTime(options.range.stop, row.stop, ParseTimePoint, "stop");
    ExpectTime(options.range.duration, row.duration, ParseTimeArgument, "duration");
    EXPECT_EQ(options.quiet, row.quiet);
    EXPECT_EQ(options.noClobber, row.noClobber);
}

// In "-qnt 10s" the letters q and n set their switches and t, being last, takes the next argument;
// in "-qt2.5" t takes the remaining "2.5" of its own bundle. A start goes together with a
// duration, as in "--start -10 -t 5"; only a stop beside a duration is refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, RangeLines,
    testing::Values(RangeLine{{"--duration", "5", "in", "out.wav"}, nullptr, nullptr, "5", false, false},
                    RangeLine{{"--start=1.5", "--duration=44100s", "in", "out.wav"}, "1.5", nullptr, "44100s", false, false},
                    RangeLine{{"-t", "0:30", "in", "out.wav"}, nullptr, nullptr, "0:30", false, false},
                    RangeLine{{"-t5", "in", "out.wav"}, nullptr, nullptr, "5", false, false},
                    // A bundle: the option that takes a value takes the rest, or the next argument.
                    RangeLine{{"-qt", "5", "in", "out.wav"}, nullptr, nullptr, "5", true, false},
                    RangeLine{{"-qt2.5", "in", "out.wav"}, nullptr, nullptr, "2.5", true, false},
                    RangeLine{{"-qnt", "10s", "in", "out.wav"}, nullptr, nullptr, "10s", true, true},
                    RangeLine{{"-qn", "in", "out.wav"}, nullptr, nullptr, nullptr, true, true},
                    RangeLine{{"-nq", "in", "out.wav"}, nullptr, nullptr, nullptr, true, true},
                    RangeLine{{"in", "--no-clobber", "out.wav"}, nullptr, nullptr, nullptr, false, true},
                    RangeLine{{"-n", "in", "out.wav"}, nullptr, nullptr, nullptr, false, true},
                    // Back from the end: the value after the option, with '=' or as the next argument.
                    RangeLine{{"--start", "-10", "in", "out.wav"}, "-10", nullptr, nullptr, false, false},
                    RangeLine{{"--stop=-1", "in", "out.wav"}, nullptr, "-1", nullptr, false, false},
                    RangeLine{{"--start", "-1:00", "--stop", "-44100s", "in", "out.wav"}, "-1:00", "-44100s", nullptr,
                              false, false},
                    RangeLine{{"--start", "-10", "-t", "5", "in", "out.wav"}, "-10", nullptr, "5", false, false},
                    // The last of two durations counts.
                    RangeLine{{"-t", "1", "--duration", "2", "in", "out.wav"}, nullptr, nullptr, "2", false, false}));

// A name that ends in another format's extension is refused for a WAV file only; the table
// looks at the last extension of the name's last part, in any case.
TEST(OutputNames, NameTheFormatOfTheirExtension)
{
    struct Row {
        const char *name;
        const char *format; // nullptr: a name for a WAV file
    };
    // "take.wav.flac" counts as FLAC and "take.flac.wav" as WAV, since only the last extension
    // decides. In "dir.flac/out" the dot belongs to the directory, and in ".flac" or "dir/.mp3"
    // the leading dot starts the name rather than an extension. "out.flacc" shows that the
    // extension must match as a whole, not by its beginning.
    for (const Row &row : {Row{"out.flac", "FLAC"}, Row{"OUT.Flac", "FLAC"}, Row{"a/b.aiff", "AIFF"},
                           Row{"a\\b.aifc", "AIFF-C"}, Row{"x.m4a", "MPEG-4 audio"}, Row{"x.mp3", "MP3"},
                           Row{"x.opus", "Opus"}, Row{"x.w64", "Wave64"}, Row{"take.wav.flac", "FLAC"},
                           Row{"out.wav", nullptr}, Row{"out.WAV", nullptr}, Row{"out.rf64", nullptr},
                           Row{"take.flac.wav", nullptr}, Row{"dir.flac/out", nullptr}, Row{".flac", nullptr},
                           Row{"dir/.mp3", nullptr}, Row{"out", nullptr}, Row{"out.", nullptr},
                           Row{"out.flacc", nullptr}}) {
        const char *format = OutputFormatOfName(row.name);
        // Compares characters, not pointers. In the other branch the message streams format only
        // on failure, when it is not null.
        if (row.format)
            EXPECT_STREQ(format, row.format) << row.name;
        else
            EXPECT_EQ(format, nullptr) << row.name << " names " << format;
    }
}

TEST(OutputNames, AnotherFormatIsRefusedWithASentenceUnlessRaw)
{
    Options options;
    std::string error;
    EXPECT_FALSE(ParseOptions({"in.wav", "take.FLAC"}, &options, &error));
    // The sentence quotes the extension as typed, here in capitals, but takes the format's name
    // from the table.
    EXPECT_EQ(error, "OUTPUT ends in '.FLAC', which names FLAC, but the tool writes WAV: name it .wav, or add --raw "
                     "for the raw samples.");
    // The same name is accepted once --raw is given. Reusing both objects also requires that the
    // refused call before it does not hinder this one.
    ASSERT_TRUE(ParseOptions({"--raw", "in.wav", "take.flac"}, &options, &error)) << error;
    EXPECT_EQ(options.output, "take.flac");
    EXPECT_TRUE(options.raw);
}

TEST(RangeOptions, StopAndDurationTogetherAreRefusedWithASentence)
{
    // The two lines give the options in opposite orders, and one stop counts back from the end;
    // the sentence must be the same. The element type is spelled out because nested braces alone
    // give the loop no type to deduce.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--stop", "2", "-t", "1", "in", "out"},
          std::vector<std::string>{"--duration=1", "in", "out", "--stop", "-1"}}) {
        Options options;
        std::string error;
        EXPECT_FALSE(ParseOptions(arguments, &options, &error));
        EXPECT_EQ(error, "--stop and --duration both end the range: give one of them.");
    }
}

TEST(ShortOptions, AnUnknownLetterIsNamedWithItsBundle)
{
    Options options;
    std::string error;
    // The bundle is quoted only when it holds more than the unknown letter: "-qz" is named beside
    // '-z', a lone "-z" is not repeated. A missing value, as in the last call, names just the
    // option. The error string is shared by the three calls, so each must replace the text rather
    // than add to it.
    EXPECT_FALSE(ParseOptions({"-qz", "in", "out"}, &options, &error));
    EXPECT_EQ(error, "unknown option '-z' in '-qz'.");
    EXPECT_FALSE(ParseOptions({"-z", "in", "out"}, &options, &error));
    EXPECT_EQ(error, "unknown option '-z'.");
    EXPECT_FALSE(ParseOptions({"in", "out", "-qt"}, &options, &error));
    EXPECT_EQ(error, "option '-t' needs a value.");
}

struct Rf64Line {
    std::vector<std::string> arguments;
    Rf64Choice choice;
};

void PrintTo(const Rf64Line &row, std::ostream *out) { PrintArguments(row.arguments, out); }

class Rf64Choices : public testing::TestWithParam<Rf64Line> {};

TEST_P(Rf64Choices, SetTheLargeFileChoice)
{
    Options options;
    std::string error;
    ASSERT_TRUE(ParseOptions(GetParam().arguments, &options, &error)) << error;
    EXPECT_EQ(options.rf64, GetParam().choice);
    EXPECT_EQ(options.input, "in");
    EXPECT_EQ(options.output, "out");
}

// The first row fixes the default. The row with "auto" between the names expects that same
// default, so what it adds is that the word is consumed as a value and not counted as a third
// name.
INSTANTIATE_TEST_SUITE_P(Lines, Rf64Choices,
                         testing::Values(Rf64Line{{"in", "out"}, Rf64Choice::Auto},
                                         Rf64Line{{"--rf64", "never", "in", "out"}, Rf64Choice::Never},
                                         Rf64Line{{"--rf64=always", "in", "out"}, Rf64Choice::Always},
                                         Rf64Line{{"in", "--rf64", "auto", "out"}, Rf64Choice::Auto},
                                         // The last of two counts.
                                         Rf64Line{{"--rf64=never", "--rf64=always", "in", "out"}, Rf64Choice::Always}));

// Layout and sync share a row so that setting one can be seen to leave the other alone.
struct LayoutLine {
    std::vector<std::string> arguments;
    LayoutChoice layout;
    bool sync;
};

void PrintTo(const LayoutLine &row, std::ostream *out) { PrintArguments(row.arguments, out); }

class LayoutChoices : public testing::TestWithParam<LayoutLine> {};

TEST_P(LayoutChoices, SetTheHeaderLayoutAndTheFlushMode)
{
    Options options;
    std::string error;
    ASSERT_TRUE(ParseOptions(GetParam().arguments, &options, &error)) << error;
    EXPECT_EQ(options.layout, GetParam().layout);
    EXPECT_EQ(options.sync, GetParam().sync);
    EXPECT_EQ(options.input, "in");
    EXPECT_EQ(options.output, "out");
}

// In the last row the second --layout puts Auto back over Canonical, while the --sync given
// between them stays set.
INSTANTIATE_TEST_SUITE_P(Lines, LayoutChoices,
                         testing::Values(LayoutLine{{"in", "out"}, LayoutChoice::Auto, false},
                                         LayoutLine{{"--layout", "canonical", "in", "out"}, LayoutChoice::Canonical, false},
                                         LayoutLine{{"--layout=auto", "in", "out"}, LayoutChoice::Auto, false},
                                         LayoutLine{{"in", "--sync", "out"}, LayoutChoice::Auto, true},
                                         // The last of two counts.
                                         LayoutLine{{"--layout=canonical", "--sync", "--layout", "auto", "in", "out"},
                                                    LayoutChoice::Auto, true}));

TEST(VersionOption, WinsOverEveryOtherErrorAndNamesTheProgram)
{
    // Each line would be refused without --version: one has no names, one an unknown option, one
    // only an input. The flag is found whether it comes before or after the fault.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--version"}, std::vector<std::string>{"--version", "--bogus"},
          std::vector<std::string>{"in", "--version"}}) {
        // Made anew for each line, so a flag set by an earlier line cannot make a later one pass.
        Options options;
        std::string error;
        EXPECT_TRUE(ParseOptions(arguments, &options, &error)) << error;
        EXPECT_TRUE(options.version);
    }
    const std::string line = VersionText();
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(line.rfind("wavwriter ", 0), 0u) << line;
    EXPECT_EQ(line.back(), '\n');
}

TEST(HelpOption, WinsOverEveryOtherError)
{
    // In the last line the bad time "abc" comes before --help, so the parser may not settle on the
    // first error it meets while help can still follow.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h", "--bogus"},
          std::vector<std::string>{"--start", "abc", "--help"}}) {
        Options options;
        std::string error;
        EXPECT_TRUE(ParseOptions(arguments, &options, &error)) << error;
        EXPECT_TRUE(options.help);
    }
}

// sox users and ffmpeg users read "10s" differently: the text says which it is, and what a
// leading '-' and --duration mean.
TEST(HelpOption, SaysWhatACountOfFramesAndATimeFromTheEndAre)
{
    const std::string text = UsageText();
    // The phrases are searched for exactly, spaces included, so a line break or a second space
    // placed inside one of them in the usage text fails the test. The text around them is free to
    // change.
    for (const char *phrase : {"10s is ten frames, not ten seconds", "-t, --duration TIME", "-n, --no-clobber",
                               "--start -10: the last ten seconds"})
        EXPECT_NE(text.find(phrase), std::string::npos) << phrase << " in\n" << text;
}

// An empty name is no file: a usage error that says which of the two it is, as much after "--".
TEST(EmptyNames, AreUsageErrorsNamingTheArgument)
{
    struct Row {
        std::vector<std::string> arguments;
        const char *error;
    };
    // With both names empty, INPUT is the one reported. The row with "--" has a valid raw output,
    // "-", so the empty input is its only fault.
    for (const Row &row : {Row{{"", "out.wav"}, "INPUT is an empty name."},
                           Row{{"in.wav", ""}, "OUTPUT is an empty name."},
                           Row{{"--raw", "--", "", "-"}, "INPUT is an empty name."},
                           Row{{"", ""}, "INPUT is an empty name."}}) {
        Options options;
        std::string error;
        EXPECT_FALSE(ParseOptions(row.arguments, &options, &error)) << row.error;
        EXPECT_EQ(error, row.error);
    }
}

} // namespace
