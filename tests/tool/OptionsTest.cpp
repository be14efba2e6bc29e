// The command line: what each accepted form sets, and that every usage error is refused
// with a sentence (the tool exits 2 for these).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tool/ToolPrinters.h"
#include "tool/Options.h"

namespace {

struct Accepted {
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
    bool raw;
    bool quiet;
    const char *start; // the start as the user wrote it, or nullptr
    std::string modulePath;
};

class AcceptedLine : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLine, SetsTheOptions)
{
    const Accepted &row = GetParam();
    Options options;
    std::string error;
    ASSERT_TRUE(ParseOptions(row.arguments, &options, &error)) << error;
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.input, row.input);
    EXPECT_EQ(options.output, row.output);
    EXPECT_EQ(options.raw, row.raw);
    EXPECT_EQ(options.quiet, row.quiet);
    EXPECT_EQ(options.modulePath, row.modulePath);
    ASSERT_EQ(options.range.start.has_value(), row.start != nullptr);
    if (row.start) {
        TimeArgument expected;
        ASSERT_TRUE(ParseTimeArgument(row.start, &expected, &error));
        EXPECT_EQ(*options.range.start, expected);
    }
}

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

class RefusedLine : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(RefusedLine, IsAUsageError)
{
    Options options;
    std::string error;
    EXPECT_FALSE(ParseOptions(GetParam(), &options, &error));
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedLine,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"in"},
                                         std::vector<std::string>{"a", "b", "c"},
                                         std::vector<std::string>{"--bogus", "in", "out"},
                                         std::vector<std::string>{"in", "out", "--start"},
                                         std::vector<std::string>{"--start", "abc", "in", "out"},
                                         std::vector<std::string>{"--stop=-1", "in", "out"},
                                         std::vector<std::string>{"in", "-"},
                                         std::vector<std::string>{"--raw=yes", "in", "out"},
                                         std::vector<std::string>{"--module=", "in", "out"},
                                         std::vector<std::string>{"--rf64", "in", "out"},
                                         std::vector<std::string>{"--rf64=", "in", "out"},
                                         std::vector<std::string>{"--rf64=Always", "in", "out"},
                                         std::vector<std::string>{"--rf64", "1", "in", "out"},
                                         std::vector<std::string>{"--layout", "in", "out"},
                                         std::vector<std::string>{"--layout=", "in", "out"},
                                         std::vector<std::string>{"--layout=extensible", "in", "out"},
                                         std::vector<std::string>{"--layout=Auto", "in", "out"},
                                         std::vector<std::string>{"--sync=yes", "in", "out"}));

struct Rf64Line {
    std::vector<std::string> arguments;
    Rf64Choice choice;
};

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

INSTANTIATE_TEST_SUITE_P(Lines, Rf64Choices,
                         testing::Values(Rf64Line{{"in", "out"}, Rf64Choice::Auto},
                                         Rf64Line{{"--rf64", "never", "in", "out"}, Rf64Choice::Never},
                                         Rf64Line{{"--rf64=always", "in", "out"}, Rf64Choice::Always},
                                         Rf64Line{{"in", "--rf64", "auto", "out"}, Rf64Choice::Auto},
                                         // The last of two counts.
                                         Rf64Line{{"--rf64=never", "--rf64=always", "in", "out"}, Rf64Choice::Always}));

struct LayoutLine {
    std::vector<std::string> arguments;
    LayoutChoice layout;
    bool sync;
};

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
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--version"}, std::vector<std::string>{"--version", "--bogus"},
          std::vector<std::string>{"in", "--version"}}) {
        Options options;
        std::string error;
        EXPECT_TRUE(ParseOptions(arguments, &options, &error)) << error;
        EXPECT_TRUE(options.version);
    }
    const std::string line = VersionText();
    EXPECT_EQ(line.rfind("wavwriter ", 0), 0u) << line;
    EXPECT_EQ(line.back(), '\n');
}

TEST(HelpOption, WinsOverEveryOtherError)
{
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h", "--bogus"},
          std::vector<std::string>{"--start", "abc", "--help"}}) {
        Options options;
        std::string error;
        EXPECT_TRUE(ParseOptions(arguments, &options, &error)) << error;
        EXPECT_TRUE(options.help);
    }
}

// An empty name is no file: a usage error that says which of the two it is, as much after "--".
TEST(EmptyNames, AreUsageErrorsNamingTheArgument)
{
    struct Row {
        std::vector<std::string> arguments;
        const char *error;
    };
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
