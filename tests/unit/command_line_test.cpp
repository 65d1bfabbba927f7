#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "forms/command_line.h"
#include "forms/text.h"

namespace {

using forms::CommandLine;

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  bool runs;
  int exitCode;
  std::string output;  // What standard output starts with.
  std::string error;   // What the error line starts with.
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class CommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, OnlyHelpAndVersionAreUnderstood) {
  const Case& c = GetParam();
  const CommandLine result = forms::parseCommandLine(Form1::project(), c.arguments, "Env.\n");
  EXPECT_EQ(result.action == CommandLine::Action::Run, c.runs);
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(result.output.substr(0, c.output.size()), c.output) << result.output;
  EXPECT_EQ(result.error.substr(0, c.error.size()), c.error) << result.error;
  // An error is one short line that says how to get help.
  EXPECT_EQ(result.error.find('\n'), std::string::npos);
  EXPECT_LT(result.error.size(), 200u);
  if (!result.error.empty()) {
    EXPECT_NE(result.error.find("(try 'fine-color --help')"), std::string::npos);
  }
}

const std::string kLong(5000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        Case{"none", {}, true, 0, "", ""},
        Case{"version", {"--version"}, false, 0, "fine-color 1.00\n", ""},
        Case{"help", {"--help"}, false, 0, "Usage: fine-color [--help] [--version]\n", ""},
        Case{"shortHelp", {"-h"}, false, 0, "Usage: fine-color", ""},
        Case{
            "unknown", {"--frobnicate"}, false, 2, "", "fine-color: unknown option '--frobnicate'"},
        Case{"withValue",
             {"--frobnicate=3"},
             false,
             2,
             "",
             "fine-color: unknown option '--frobnicate'"},
        Case{"toolkitOption",
             {"-platform", "offscreen"},
             false,
             2,
             "",
             "fine-color: unknown option '-platform'"},
        Case{"toolkitTitle",
             {"-qwindowtitle", "Hello"},
             false,
             2,
             "",
             "fine-color: unknown option '-qwindowtitle'"},
        Case{"toolkitJoined",
             {"-platform=offscreen"},
             false,
             2,
             "",
             "fine-color: unknown option '-platform'"},
        Case{"argument",
             {"picture.bmp"},
             false,
             2,
             "",
             "fine-color: takes no arguments, but was given 'picture.bmp'"},
        Case{"dash", {"-"}, false, 2, "", "fine-color: takes no arguments, but was given '-'"},
        Case{"afterVersion",
             {"--version", "extra"},
             false,
             2,
             "",
             "fine-color: takes nothing after --version, but was given 'extra'"},
        Case{"long",
             {kLong},
             false,
             2,
             "",
             "fine-color: takes no arguments, but was given '" + std::string(60, 'x') + "…'"},
        Case{"controls",
             {"a\nb\x1b[31mc"},
             false,
             2,
             "",
             "fine-color: takes no arguments, but was given 'a?b?[31mc'"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpEndsWithTheRealisationsEnvironment) {
  const CommandLine result =
      forms::parseCommandLine(Form1::project(), std::vector<std::string>{"--help"}, "Env.\n");
  EXPECT_EQ(result.output.substr(result.output.size() - 6), "\nEnv.\n");
}

TEST(CommandLine, HelpForAProportionalFontPutsEachDescriptionUnderItsName) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Options:\n  -h, --help  Shows this help.\n  --version   Shows the version.\n",
       "Options:\n-h, --help\n    Shows this help.\n--version\n    Shows the version.\n"},
      // A description that goes on in the next line is joined into one.
      {"  NAME  The first half\n        and the second.\nAfter.\n",
       "NAME\n    The first half and the second.\nAfter.\n"},
      // Lines that are no name and description stay as they are.
      {"Usage: x [--help]\n\n  one indented sentence\nplain  with a gap\n",
       "Usage: x [--help]\n\n  one indented sentence\nplain  with a gap\n"},
      {"no line end", "no line end"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(forms::forProportionalFont(c.in), c.out) << c.in;

  // The program's own help keeps every line of its text, and no gap of two spaces is left
  // between a name and its description.
  const CommandLine help =
      forms::parseCommandLine(Form1::project(), std::vector<std::string>{"--help"}, "");
  const std::string boxed = forms::forProportionalFont(help.output);
  EXPECT_NE(boxed.find("\n-h, --help\n    Shows this help and exits.\n"), std::string::npos)
      << boxed;
  EXPECT_NE(boxed.find("\n--version\n    Shows the version and exits.\n"), std::string::npos)
      << boxed;
  EXPECT_EQ(boxed.substr(0, help.output.find('\n')), help.output.substr(0, help.output.find('\n')));
}

TEST(Printable, ReplacesWhatCouldDisturbATerminalAndCutsLongText) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"tab\there", "tab?here"},
      {"\x1b]0;title\x07", "?]0;title?"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // A letter beyond ASCII stays.
      {"\xff\xfe", "??"},              // Bytes that are not UTF-8.
      {"\xc0\xaf", "??"},              // An overlong form of '/'.
      {"\xe2\x80\xae"
       "abc",
       "?abc"},  // A right-to-left override.
      {"\xc2\x85"
       "x",
       "?x"},                    // A control character beyond ASCII.
      {"cut\xe2\x82", "cut??"},  // A sequence cut short.
      {std::string(61, 'y'), std::string(60, 'y') + "…"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(forms::printable(c.in), c.out) << c.in;
  EXPECT_EQ(forms::printable(std::string(60, 'y')), std::string(60, 'y'));
}

TEST(OneLine, JoinsTheLinesOfAMessageAndCleansIt) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"one", "one"},
      {"two\n\nlines\n", "two lines"},
      {"  \t around \r\n", "around"},
      {"tab\tand  spaces", "tab and spaces"},
      {"an \x1b[2J escape", "an ?[2J escape"},
      {"\n", ""},
      {std::string(301, 'z'), std::string(300, 'z') + "…"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(forms::oneLine(c.in), c.out) << c.in;
}

// Options a letter or a dash beside the two that are understood are errors with exit code 2,
// each in its whole line; so is anything after the one that is understood.
TEST(CommandLine, OptionsBesideTheUnderstoodOnesAreRefusedInWholeLines) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--versio"}, "fine-color: unknown option '--versio' (try 'fine-color --help')"},
      {{"--versions"}, "fine-color: unknown option '--versions' (try 'fine-color --help')"},
      {{"-version"}, "fine-color: unknown option '-version' (try 'fine-color --help')"},
      {{"-v"}, "fine-color: unknown option '-v' (try 'fine-color --help')"},
      {{"--HELP"}, "fine-color: unknown option '--HELP' (try 'fine-color --help')"},
      {{"-help"}, "fine-color: unknown option '-help' (try 'fine-color --help')"},
      {{"---help"}, "fine-color: unknown option '---help' (try 'fine-color --help')"},
      {{"--h"}, "fine-color: unknown option '--h' (try 'fine-color --help')"},
      {{"-H"}, "fine-color: unknown option '-H' (try 'fine-color --help')"},
      {{"-hh"}, "fine-color: unknown option '-hh' (try 'fine-color --help')"},
      {{"--"}, "fine-color: unknown option '--' (try 'fine-color --help')"},
      {{"-h", "x"},
       "fine-color: takes nothing after -h, but was given 'x' (try 'fine-color --help')"},
      {{"--help", "--version"},
       "fine-color: takes nothing after --help, but was given '--version' (try 'fine-color "
       "--help')"},
      {{"--version", ""},
       "fine-color: takes nothing after --version, but was given '' (try 'fine-color --help')"},
      {{""}, "fine-color: takes no arguments, but was given '' (try 'fine-color --help')"},
  };
  for (const auto& c : cases) {
    const CommandLine result = forms::parseCommandLine(Form1::project(), c.arguments, "Env.\n");
    EXPECT_EQ(result.action, CommandLine::Action::Exit) << c.error;
    EXPECT_EQ(result.exitCode, 2) << c.error;
    EXPECT_EQ(result.output, "") << c.error;
    EXPECT_EQ(result.error, c.error);
  }
}

// The help and the version, each whole, and the same help for -h as for --help.
TEST(CommandLine, HelpAndVersionAreSaidWhole) {
  const std::string help = "Usage: fine-color [--help] [--version]\n\n" +
                           std::string(Form1::project().summary) +
                           "\n\n"
                           "Options:\n"
                           "  -h, --help  Shows this help and exits.\n"
                           "  --version   Shows the version and exits.\n"
                           "\n"
                           "It takes no other arguments.\n"
                           "\n"
                           "Env.\n";
  for (const char* option : {"--help", "-h"}) {
    const CommandLine result =
        forms::parseCommandLine(Form1::project(), std::vector<std::string>{option}, "Env.\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, help) << option;
    EXPECT_EQ(result.error, "") << option;
  }
  const CommandLine version =
      forms::parseCommandLine(Form1::project(), std::vector<std::string>{"--version"}, "Env.\n");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "fine-color 1.00\n");
  EXPECT_EQ(version.error, "");
}

}  // namespace
