/*
 * Feeds argument lists to the command line parser and compares the action, files, report name,
 * input form and problem text it returns. A table of cases drives one parameterized test, while
 * separate tests look at the input form and at the fixed texts for version, usage errors and help.
 * Nothing is opened or converted here: the names are only strings.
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

// One argument list and the result expected of it. Members left out of a case expect no files, no
// report and no problem. The arguments are views, so they must point at text that outlives the
// registration of the cases, as string literals do.
struct ParseCase {
  std::vector<std::string_view> arguments;
  Action action;
  std::vector<std::string> files = {};
  std::optional<std::string> report = std::nullopt;
  std::string problem = "";
};

// GoogleTest finds this by argument-dependent lookup and shows a case by its arguments instead of
// as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.arguments);
}

// The table runs as the suite Cases/ParseCommandLine, so the plain TEST of the same name does not
// clash with it.
class ParseCommandLine : public ::testing::TestWithParam<ParseCase> {};

// Options count behind a file too, up to "--": the first "--csv" sets the form, and the one behind
// "--" is a file name. An empty title is still a given title, which is why "--title=" must yield
// "" and a missing option no value at all.
TEST(ParseCommandLine, CsvAndTitleFormTheInput) {
  const CommandLine command =
      parse_command_line({"--title", "2008 prices, all", "a.csv", "--csv", "--", "--csv"});
  EXPECT_EQ(command.action, Action::convert);
  EXPECT_TRUE(command.form.csv);
  EXPECT_EQ(command.form.title, "2008 prices, all");
  EXPECT_EQ(command.files, (std::vector<std::string>{"a.csv", "--csv"}));
  EXPECT_EQ(parse_command_line({"--title=", "a.csv"}).form.title, "");
  const CommandLine plain = parse_command_line({"a.csv"});
  EXPECT_FALSE(plain.form.csv);
  EXPECT_FALSE(plain.form.title);
}

// All four results are compared in each case, so help, version and usage errors must also come
// back without the files or report read before them: "-o a b --help" leaves neither "a" nor "b".
TEST_P(ParseCommandLine, TellsWhatTheArgumentsAskFor) {
  const ParseCase& c = GetParam();
  const CommandLine command = parse_command_line(c.arguments);
  EXPECT_EQ(command.action, c.action);
  EXPECT_EQ(command.files, c.files);
  EXPECT_EQ(command.report, c.report);
  EXPECT_EQ(command.problem, c.problem);
}

// "-o" takes the next argument whatever it looks like: in "-o -- zk.csv" the report is "--" and
// options are not ended. Short options are not bundled, so "-hv" is unknown as a whole, yet a
// value may be joined on, as in "-oout.txt". GoogleTest numbers the cases by position, so one
// inserted in the middle renumbers those after it.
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
        // "-" is the standard input, also after "--", and may be given once.
        ParseCase{{"-", "--", "-o", "-x"}, Action::convert, {"-", "-o", "-x"}},
        ParseCase{{"a.csv", "-", "--", "-"},
                  Action::usage_error,
                  {},
                  {},
                  "FILE '-' (standard input) given twice"},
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
        ParseCase{{"--title"}, Action::usage_error, {}, {}, "option '--title' needs a TEXT"},
        ParseCase{{"--title", "a", "--title=b", "x.csv"},
                  Action::usage_error,
                  {},
                  {},
                  "option '--title' given twice"},
        ParseCase{{"--title", "two\nlines", "x.csv"},
                  Action::usage_error,
                  {},
                  {},
                  "the TEXT of '--title' holds a line end"},
        ParseCase{{"--title=a\rb", "x.csv"},
                  Action::usage_error,
                  {},
                  {},
                  "the TEXT of '--title' holds a line end"},
        ParseCase{{"--csv", "--"}, Action::usage_error, {}, {}, "no FILE given"},
        ParseCase{{"--"}, Action::usage_error, {}, {}, "no FILE given"},
        ParseCase{{"-o", "a"}, Action::usage_error, {}, {}, "no FILE given"}));

TEST(CommandLineTexts, VersionNamesTheVersionAndTheBannersWebHost) {
  EXPECT_EQ(version_text(),
            "de103 1.03\nCONVERTS DATA .CSV FILE FROM " + std::string(web_host_name()) + "\n");
}

// The function adds the program's name and the line ends itself; the problem texts in the table
// above therefore carry neither.
TEST(CommandLineTexts, UsageErrorIsTheProblemAndAHint) {
  EXPECT_EQ(usage_error_text("unknown option '-x'"),
            "de103: unknown option '-x'\nTry 'de103 --help' for more information.\n");
}

TEST(CommandLineTexts, HelpFitsAnEightyColumnScreen) {
  std::string_view text = help_text();
  // Must stop the test, not just record a failure: without a final line end, find gives npos, npos
  // + 1 wraps to 0, and the loop would remove nothing and never end.
  ASSERT_TRUE(text.ends_with('\n'));
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // The position of the line end is the length of the line in bytes, so 79 is the longest line
    // allowed.
    EXPECT_LE(end, 79u) << text.substr(0, end);
    text.remove_prefix(end + 1);
  }
}

}  // namespace
}  // namespace de103::conversion
