// Whole runs that end normally: the report file byte for byte, and the dialogue on a redirected
// standard output.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace de103::e2e {
namespace {

namespace fs = std::filesystem;

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += CRLF;
    text += lines[i];
  }
  return text;
}

// --- The six-line example, found under several host names --------------------------------

struct ExampleCase {
  const char* name;
  const char* folder;     // host folder holding the input, "" for the working folder
  const char* host_name;  // the input file's host name
  const char* typed;      // the answer to the first prompt
  const char* report;     // where the report must appear, relative to the working folder
};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const ExampleCase& c, std::ostream* os) {
  *os << c.name;
}

class ExampleRun : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleRun, WritesTheReportAndTheDialogueByteForByte) {
  const ExampleCase& c = GetParam();
  TempDir dir;
  const fs::path folder = dir.path() / c.folder;
  fs::create_directories(folder);
  const std::string input_path = fs::relative(folder / c.host_name, dir.path()).generic_string();
  dir.write(input_path, example_input());

  const RunResult run = run_de103(dir, std::string(c.typed) + "\r\r");

  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(run.out, banner() + finished_dialogue(c.typed));
  EXPECT_EQ(run.err, "");
  Snapshot expected = {{input_path, example_input()}, {c.report, example_report()}};
  if (*c.folder != '\0') expected[c.folder] = "<dir>";
  EXPECT_EQ(snapshot(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(
    HostNames, ExampleRun,
    ::testing::Values(
        ExampleCase{"LowerCaseFileTypedLower", "", "zk.csv", "zk.csv", "ZK.TXT"},
        ExampleCase{"UpperCaseFileTypedLower", "", "ZK.CSV", "zk.csv", "ZK.TXT"},
        ExampleCase{"LowerCaseFileTypedUpper", "", "zk.csv", "ZK.CSV", "ZK.TXT"},
        ExampleCase{"InAFolderOfMixedCase", "Data", "zk.csv", "data\\zk.csv", "Data/ZK.TXT"},
        ExampleCase{"FolderWithForwardSlash", "Data", "ZK.CSV", "data/zk.csv", "Data/ZK.TXT"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A name longer than 8 characters: the ~1 alias ------------------------------------------

std::string long_name_dialogue(const std::string& typed, const std::string& alias = "FUNDPR~1") {
  return "ENTER INPUT .CSV FILE NAME? " + typed +
         "\r\n"
         "\r\n"
         "FILE NAME WAS GREATER THAN 8 CHARACTERS\r\n"
         "INPUT  FILE NAME USED: " +
         alias +
         ".CSV\r\n"
         "OUTPUT FILE NAME USED: " +
         alias +
         ".TXT\r\n"
         "\r\n"
         "FINISHED\r\n"
         "\r\n"
         "PRESS CR TO CONTINUE? \r\n";
}

class LongNameRun : public ::testing::TestWithParam<const char*> {};

TEST_P(LongNameRun, OpensTheLongNamedFileThroughItsAliasAndWritesTheAliasReport) {
  TempDir dir;
  dir.write("FundPrices2008.csv", example_input());

  const RunResult run = run_de103(dir, std::string(GetParam()) + "\r\r");

  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(run.out, banner() + long_name_dialogue(GetParam()));
  EXPECT_EQ(snapshot(dir), (Snapshot{{"FundPrices2008.csv", example_input()},
                                     {"FUNDPR~1.TXT", example_report()}}));
}

// The answer goes to the output as typed; the four lines show the upper-cased names.
INSTANTIATE_TEST_SUITE_P(TypedNames, LongNameRun,
                         ::testing::Values("FUNDPRICES2008.CSV", "fundPrices2008.csv"));

// --- Two long names that share an alias --------------------------------------------------

constexpr const char* SHORTER = "constituents.csv";
constexpr const char* LONGER = "constituents-financials.csv";  // '-' sorts before '.'

// The example under another title, so that each report tells which file it was made from.
std::string other_input() {
  const std::string example = example_input();
  return "Financials, sample list" + example.substr(example.find('\r'));
}

// The report of a file, as a run that finds it under a short name of its own writes it.
std::string report_alone(const std::string& input) {
  TempDir dir;
  dir.write("ZK.CSV", input);
  const RunResult run = run_de103(dir, "ZK.CSV\r\r");
  EXPECT_EQ(run.exit_code, 0) << describe(run);
  return dir.read("ZK.TXT");
}

struct SharedAliasCase {
  const char* name;
  std::vector<const char*> created;  // in this order
  const char* typed;
  const char* converted;  // the file whose report the run must write
};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const SharedAliasCase& c, std::ostream* os) {
  *os << c.name;
}

class SharedAlias : public ::testing::TestWithParam<SharedAliasCase> {};

TEST_P(SharedAlias, ConvertsTheFileTheUserNamed) {
  const SharedAliasCase& c = GetParam();
  const auto input_of = [](std::string_view name) {
    return name == SHORTER ? example_input() : other_input();
  };
  TempDir dir;
  Snapshot expected;
  for (const char* name : c.created) {
    dir.write(name, input_of(name));
    expected[name] = input_of(name);
  }

  const RunResult run = run_de103(dir, std::string(c.typed) + "\r\r");

  ASSERT_EQ(run.exit_code, 0) << describe(run);
  const bool alias_typed = std::string_view(c.typed).find('~') != std::string_view::npos;
  EXPECT_EQ(run.out, banner() + (alias_typed ? finished_dialogue(c.typed)
                                             : long_name_dialogue(c.typed, "CONSTI~1")));
  expected["CONSTI~1.TXT"] = report_alone(input_of(c.converted));
  EXPECT_EQ(snapshot(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SharedAlias,
    ::testing::Values(
        SharedAliasCase{"ShorterTypedShorterMadeFirst", {SHORTER, LONGER}, SHORTER, SHORTER},
        SharedAliasCase{"ShorterTypedLongerMadeFirst", {LONGER, SHORTER}, SHORTER, SHORTER},
        SharedAliasCase{"LongerTypedShorterMadeFirst", {SHORTER, LONGER}, LONGER, LONGER},
        SharedAliasCase{"LongerTypedLongerMadeFirst", {LONGER, SHORTER}, LONGER, LONGER},
        SharedAliasCase{"TypedInCapitals", {LONGER, SHORTER}, "CONSTITUENTS.CSV", SHORTER},
        // The alias itself names no long name: the first in byte order.
        SharedAliasCase{"AliasTyped", {SHORTER, LONGER}, "CONSTI~1.CSV", LONGER},
        // The typed name is not there: the alias finds the one long name it matches.
        SharedAliasCase{"TypedNameMissing", {LONGER}, SHORTER, LONGER}),
    [](const auto& info) { return std::string(info.param.name); });

// --- An existing report is replaced under its own host name ---------------------------------

struct ReplaceCase {
  const char* name;
  const char* input_name;
  const char* typed;
  const char* existing_report;
};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << c.name;
}

class ExistingReport : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ExistingReport, IsReplacedWholeUnderItsExistingName) {
  const ReplaceCase& c = GetParam();
  TempDir dir;
  dir.write(c.input_name, example_input());
  // Longer than the new report, so that a report written without cutting the file shows.
  dir.write(c.existing_report, std::string(3000, 'x') + "\r\n");

  const RunResult run = run_de103(dir, std::string(c.typed) + "\r\r");

  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(snapshot(dir),
            (Snapshot{{c.input_name, example_input()}, {c.existing_report, example_report()}}));
}

INSTANTIATE_TEST_SUITE_P(Names, ExistingReport,
                         ::testing::Values(ReplaceCase{"SameCase", "zk.csv", "zk.csv", "ZK.TXT"},
                                           ReplaceCase{"LowerCase", "zk.csv", "zk.csv", "zk.txt"},
                                           ReplaceCase{"LongNameFoundByAlias", "FundPrices2008.csv",
                                                       "FUNDPRICES2008.CSV", "FundPrices2008.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Report layouts of small files ------------------------------------------------------------

struct LayoutCase {
  const char* name;
  std::string input;
  std::string report;
};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

// Codes C01 to C99.
std::string code_of(int k) {
  return std::string("C") + (k < 10 ? "0" : "") + std::to_string(k);
}

std::string code_value_row(int k) {
  return " " + code_of(k) + "  " + std::to_string(k);
}

// A file of Code and Value with `count` rows C01,1 ... : stops 2 and 7.
std::string code_value_input(int count) {
  std::string text = "Blocks of rows\r\nCode,Value\r\n";
  for (int k = 1; k <= count; ++k) text += code_of(k) + "," + std::to_string(k) + "\r\n";
  return text;
}

std::vector<std::string> rows(int first, int last) {
  std::vector<std::string> lines;
  for (int k = first; k <= last; ++k) lines.push_back(code_value_row(k));
  return lines;
}

std::string code_value_report(const std::vector<std::vector<std::string>>& parts) {
  std::vector<std::string> lines = {"", " Blocks of rows", ""};
  for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return join_lines(lines);
}

std::vector<LayoutCase> layout_cases() {
  const std::vector<std::string> header = {" Code Value"};
  const std::vector<std::string> gap = {""};
  const std::string long_title(32766, 't');
  return {
      {"EighteenRowsNoRepeat", code_value_input(18), code_value_report({header, rows(1, 18)})},
      {"NineteenRowsEndWithTheRepeatedHeader", code_value_input(19),
       code_value_report({header, rows(1, 19), gap, header})},
      {"TwentyOneRowsInTwoBlocks", code_value_input(21),
       code_value_report({header, rows(1, 19), gap, header, rows(20, 21)})},
      // One field in quotation marks holds a comma: three columns, every record in step.
      {"QuotedHeaderHoldingAComma",
       "Quoted header, 2008\r\nCode,\"Price, USD\",Yield\r\nA,1.5,2\r\nBB,,3\r\n",
       join_lines({"", " Quoted header, 2008", "", " Code Price, USD Yield", " A    1.5        2",
                   " BB   --         3"})},
      // The Name test is made on the header's value, without its quotation marks.
      {"QuotedNameHeader", "Q\r\n\"Name\",Price\r\nAlpha Fund,12.5\r\n",
       join_lines({"", " Q", "", " Name" + std::string(36, ' ') + "Price",
                   " Alpha Fund  " + std::string(26, '.') + "  12.5"})},
      // The longest line the reader takes: 32,766 bytes.
      {"LongestTitle", long_title + "\r\nA\r\n1\r\n",
       join_lines({"", " " + long_title, "", " A", " 1"})},
  };
}

class ReportLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ReportLayout, IsWrittenByteForByte) {
  TempDir dir;
  dir.write("ZK.CSV", GetParam().input);

  const RunResult run = run_de103(dir, "zk.csv\r\r");

  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(dir.read("ZK.TXT"), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(Files, ReportLayout, ::testing::ValuesIn(layout_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace de103::e2e
