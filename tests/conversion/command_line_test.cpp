/*
 * Checks how an argument list turns into an action with its files, report name and problem, and
 * how the version, usage error and help texts read. Each row of the table goes through
 * parse_command_line once and all four results are compared. The tests of the texts call their
 * functions directly and share nothing with the table.
 */
#include "conversion/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "conversion/program_flow.h"

namespace de103::conversion {
namespace {

using Action = CommandLine::Action;

// A field left out of a row is still checked: the defaults demand no files, no report and no
// problem text.
struct ParseCase {
  std::vector<std::string_view> arguments;
  Action action;
  std::vector<std::string> files = {};
  std::optional<std::string> report = std::nullopt;
  std::string problem = "";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.arguments);
}

class ParseCommandLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLine, TellsWhatTheArgumentsAskFor) {
  const ParseCase& c = GetParam();
  const CommandLine command = parse_command_line(c.arguments);
  EXPECT_EQ(command.action, c.action);
  EXPECT_EQ(command.files, c.files);
  EXPECT_EQ(command.report, c.report);
  EXPECT_EQ(command.problem, c.problem);
}

// "-o" takes the next argument whatever it looks like, so "-" and "--" can be report names.
// Elsewhere "-" is a file and the first "--" only ends the options: "-", "--", "-o", "-x" gives
// the files "-", "-o" and "-x". Help and usage errors drop what was collected before them, so
// "-o", "a" alone expects no report.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLine,
    ::testing::Values(
        ParseCase{{}, Action::dialogue}, ParseCase{{"--help"}, Action::help},
        ParseCase{{"-h"}, Action::help}, ParseCase{{"--version"}, Action::version},
        // The first of them decides, wherever it stands; what follows is not looked at.
        ParseCase{{"zk.csv", "--version", "--bogus"}, Action::version},
        ParseCase{{"-o", "a", "b", "--help"}, Action::help},
        ParseCase{{"--bogus", "--help"}, Action::usage_error, {}, {}, "unknown option '--bogus'"},
        ParseCase{{"--", "--help"}, Action::convert, {"--help"}},
        ParseCase{{"ZK.CSV"}, Action::convert, {"ZK.CSV"}},
        ParseCase{{"a.csv", "data/b.csv", "c"}, Action::convert, {"a.csv", "data/b.csv", "c"}},
        ParseCase{{"-o", "out.txt", "zk.csv"}, Action::convert, {"zk.csv"}, "out.txt"},
        ParseCase{{"zk.csv", "-o", "out.txt"}, Action::convert, {"zk.csv"}, "out.txt"},
        ParseCase{{"-oout.txt", "zk.csv"}, Action::convert, {"zk.csv"}, "out.txt"},
        ParseCase{{"-o", "-", "zk.csv"}, Action::convert, {"zk.csv"}, "-"},
        ParseCase{{"-o", "--", "zk.csv"}, Action::convert, {"zk.csv"}, "--"},
        ParseCase{{"-", "--", "-o", "-x"}, Action::convert, {"-", "-o", "-x"}},
        ParseCase{{""}, Action::convert, {""}},
        ParseCase{{"-x"}, Action::usage_error, {}, {}, "unknown option '-x'"},
        ParseCase{{"-hv"}, Action::usage_error, {}, {}, "unknown option '-hv'"},
        ParseCase{
            {"--output=a", "zk.csv"}, Action::usage_error, {}, {}, "unknown option '--output=a'"},
        ParseCase{{"zk.csv", "-o"}, Action::usage_error, {}, {}, "option '-o' needs a REPORT"},
        ParseCase{{"-o", "a", "-o", "b", "zk.csv"},
                  Action::usage_error,
                  {},
                  {},
                  "option '-o' given twice"},
        ParseCase{{"-o", "a", "x.csv", "y.csv"},
                  Action::usage_error,
                  {},
                  {},
                  "option '-o' takes one FILE only, not 2"},
        ParseCase{{"--"}, Action::usage_error, {}, {}, "no FILE given"},
        ParseCase{{"-o", "a"}, Action::usage_error, {}, {}, "no FILE given"}));

TEST(CommandLineTexts, VersionNamesTheVersionAndTheBannersWebHost) {
  EXPECT_EQ(version_text(),
            "de103 1.03\nCONVERTS DATA .CSV FILE FROM " + std::string(web_host_name()) + "\n");
}

TEST(CommandLineTexts, UsageErrorIsTheProblemAndAHint) {
  EXPECT_EQ(usage_error_text("unknown option '-x'"),
            "de103: unknown option '-x'\nTry 'de103 --help' for more information.\n");
}

TEST(CommandLineTexts, HelpFitsAnEightyColumnScreen) {
  std::string_view text = help_text();
  // Without a final line end, find would return npos, end + 1 would wrap to 0, and the loop below
  // would never finish.
  ASSERT_TRUE(text.ends_with('\n'));
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // The text begins at a line start here, so end is the length of that line; 79 leaves the last
    // of the 80 columns free.
    EXPECT_LE(end, 79u) << text.substr(0, end);
    text.remove_prefix(end + 1);
  }
}

}  // namespace
}  // namespace de103::conversion
