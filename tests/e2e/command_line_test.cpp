// The built program with arguments: a tool for scripts that converts the files it is given
// without the dialogue, each report beside its file (or where -o says), and tells failures on
// standard error.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace de103::e2e {
namespace {

namespace fs = std::filesystem;

using Arguments = std::vector<std::string>;

// Usage errors end with this line and file failures do not: UsageError adds it to its expected
// text, while the cases that exit with 255 compare all of standard error without it.
const std::string HINT = "Try 'de103 --help' for more information.\n";

// --- Help and version -----------------------------------------------------------------------

TEST(HelpAndVersion, GoToStandardOutputWithoutTheDialogue) {
  // The directory stays empty for all three runs, so the snapshot at the end shows that none of
  // them left a file behind.
  TempDir dir;
  const RunResult help = run_de103_with(dir, {"--help"});
  EXPECT_EQ(help.exit_code, 0) << describe(help);
  // The line feed directly after the name is part of the check: the first usage form is the
  // program without arguments.
  EXPECT_TRUE(help.out.starts_with("Usage: de103\n")) << describe(help);
  EXPECT_EQ(help.err, "");
  const RunResult short_help = run_de103_with(dir, {"-h"});
  EXPECT_EQ(short_help.exit_code, 0);
  EXPECT_EQ(short_help.out, help.out);

  const RunResult version = run_de103_with(dir, {"--version"});
  EXPECT_EQ(version.exit_code, 0) << describe(version);
  // The version and the host are macros that expand to string literals and join the text around
  // them, so the expected output follows the build's own settings.
  EXPECT_EQ(version.out,
            "de103 " DE103_VERSION "\nCONVERTS DATA .CSV FILE FROM " DE103_WEB_HOST "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(snapshot(dir), Snapshot{});
}

// --- Reports beside their files -------------------------------------------------------------

struct BesideCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores,
  // and must be unique within the suite.
  const char* name;
  // Each path is also a key of the expected snapshot, so it has to be relative and written with
  // forward slashes.
  std::vector<const char*> inputs;   // host paths, given as they are
  std::vector<const char*> reports;  // where each report must appear
};

// GoogleTest finds this overload by the type's namespace and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const BesideCase& c, std::ostream* os) {
  *os << c.name;
}

class ReportBeside : public ::testing::TestWithParam<BesideCase> {};

// Builds the whole expected directory tree first and compares it once after the run, so a missing
// report, a changed input and a stray extra file all fail alike.
TEST_P(ReportBeside, IsTheDialoguesReportByteForByteUnderTheHostsName) {
  const BesideCase& c = GetParam();
  TempDir dir;
  Snapshot expected;
  Arguments arguments;
  for (const char* input : c.inputs) {
    fs::create_directories((dir / input).parent_path());
    dir.write(input, example_input());
    arguments.push_back(input);
    expected[input] = example_input();
    // Climbs from the file's folder to the top: "Data/Downloads/zk.csv" adds "Data/Downloads",
    // then "Data", and stops at the empty path. An absolute path would never become empty, because
    // the root is its own parent.
    for (fs::path folder = fs::path(input).parent_path(); !folder.empty();
         folder = folder.parent_path()) {
      expected[folder.generic_string()] = "<dir>";
    }
  }
  // Every input holds the same example, so every report must hold the same text and only the names
  // differ.
  for (const char* report : c.reports) expected[report] = example_report();

  const RunResult run = run_de103_with(dir, arguments);

  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(snapshot(dir), expected);
}

// The last case converts three files in one run. FundPrices2008 and FundPrices2009 both begin with
// "FundPr", so names cut to six characters would send two reports to one file. The third name also
// carries blanks and a comma through the command line.
INSTANTIATE_TEST_SUITE_P(
    HostNames, ReportBeside,
    ::testing::Values(BesideCase{"UpperCase", {"ZK.CSV"}, {"ZK.TXT"}},
                      BesideCase{"LowerCaseKeptWithAnUpperCaseExtension", {"zk.csv"}, {"zk.TXT"}},
                      BesideCase{"NoExtension", {"zk"}, {"zk.TXT"}},
                      BesideCase{"OnlyTheLastExtension", {"prices.2008.csv"}, {"prices.2008.TXT"}},
                      BesideCase{"InAFolder", {"Data/Downloads/zk.csv"}, {"Data/Downloads/zk.TXT"}},
                      BesideCase{
                          "LongNamesOfTheSameFirstSixCharacters",
                          {"FundPrices2008.csv", "FundPrices2009.csv", "Fund Prices, all.csv"},
                          {"FundPrices2008.TXT", "FundPrices2009.TXT", "Fund Prices, all.TXT"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportBesideItsFile, ReplacesAnOlderReportWithoutAQuestion) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  // Filler that no report contains: if the old file were appended to, or overwritten without being
  // cut to the new length, leftover bytes would fail the comparison.
  dir.write("zk.TXT", std::string(5000, 'o'));
  const RunResult run = run_de103_with(dir, {"zk.csv"});
  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(dir.read("zk.TXT"), example_report());
}

TEST(ReportBesideItsFile, FollowsAnAbsolutePath) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  // The program runs in this second, empty directory. That it stays empty shows that the report
  // goes to the input's folder and not to the working directory.
  TempDir elsewhere;
  const RunResult run = run_de103_with(elsewhere, {(dir / "zk.csv").string()});
  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(dir.read("zk.TXT"), example_report());
  EXPECT_EQ(snapshot(elsewhere), Snapshot{});
}

// --- The report where -o says ---------------------------------------------------------------

TEST(ReportOption, NamesTheReportAsGiven) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  // The folder has to exist beforehand, since a report in a missing folder fails with "Path not
  // found", as FailedReport checks.
  fs::create_directory(dir / "out");
  // The name has a blank and a lower-case extension and must come out unchanged. The snapshot also
  // shows that no zk.TXT is made beside the input in addition.
  const RunResult run = run_de103_with(dir, {"-o", "out/zk report.txt", "zk.csv"});
  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()},
                                     {"out", "<dir>"},
                                     {"out/zk report.txt", example_report()}}));
}

TEST(ReportOption, DashWritesTheReportToStandardOutputAlone) {
  for (const char* report : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(report);
    TempDir dir;
    dir.write("zk.csv", example_input());
    // Here the option follows the file, while the test above puts it first; both orders must work.
    const RunResult run = run_de103_with(dir, {"zk.csv", "-o", report});
    ASSERT_EQ(run.exit_code, 0) << describe(run);
    EXPECT_EQ(run.out, example_report());
    EXPECT_EQ(run.err, "");
    // Neither a file named "-" nor the usual zk.TXT may appear when the report goes to standard
    // output.
    EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}}));
  }
}

// --- Failures ------------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  // FailedFile appends the good file zk.csv to these, so its cases list only what fails.
  // FailedReport passes them as they are, so its cases must name their own input.
  Arguments arguments;
  const char* errors;  // all of standard error
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class FailedFile : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedFile, IsToldByItsNameAndTheOtherFilesAreConverted) {
  const FailureCase& c = GetParam();
  TempDir dir;
  dir.write("zk.csv", example_input());
  dir.write("cut.csv", "Title\r\nName,Price\r\nAlpha,1\r\nBeta");
  dir.write("title.csv", "Title only\r\n");
  fs::create_directory(dir / "folder.csv");
  Arguments arguments = c.arguments;
  // The good file comes last, so its report can exist only if the run went on after the failures
  // in front of it.
  arguments.push_back("zk.csv");

  const RunResult run = run_de103_with(dir, arguments);

  // One failed file is enough for 255, even though another was converted.
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, c.errors);
  EXPECT_EQ(dir.read("zk.TXT"), example_report());
  for (const char* untouched : {"cut.TXT", "title.TXT", "folder.TXT", "missing.TXT"}) {
    EXPECT_FALSE(dir.exists(untouched)) << untouched;
  }
}

// Messages come in the order of the arguments. Only a failure while reading tells a line; one on
// opening has none. The empty name still gets its place in the message, which leaves "de103: : ".
INSTANTIATE_TEST_SUITE_P(
    Causes, FailedFile,
    ::testing::Values(
        FailureCase{"Missing", {"missing.csv"}, "de103: missing.csv: File not found\n"},
        FailureCase{"MissingFolder", {"nowhere/zk.csv"}, "de103: nowhere/zk.csv: Path not found\n"},
        FailureCase{"Folder", {"folder.csv"}, "de103: folder.csv: Path/File access error\n"},
        FailureCase{"EmptyName", {""}, "de103: : Bad file name or number\n"},
        FailureCase{
            "EndsInsideARecord", {"cut.csv"}, "de103: cut.csv: line 4: Input past end of file\n"},
        FailureCase{"Several",
                    {"title.csv", "missing.csv"},
                    "de103: title.csv: line 1: Input past end of file\n"
                    "de103: missing.csv: File not found\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A report that cannot be made is named in the message, not the input it was made from.
class FailedReport : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedReport, IsToldByTheReportsName) {
  const FailureCase& c = GetParam();
  TempDir dir;
  dir.write("zk.csv", example_input());
  // Serves the case where -o names a directory. It is made for every case, so the snapshot below
  // lists it every time.
  fs::create_directory(dir / "folder");

  const RunResult run = run_de103_with(dir, c.arguments);

  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, c.errors);
  // A report that fails under its -o name must not turn up beside the input instead, and no part
  // of it may remain.
  EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}, {"folder", "<dir>"}}));
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedReport,
                         ::testing::Values(FailureCase{"InAMissingFolder",
                                                       {"-o", "nowhere/zk.txt", "zk.csv"},
                                                       "de103: nowhere/zk.txt: Path not found\n"},
                                           FailureCase{"AFolder",
                                                       {"-o", "folder", "zk.csv"},
                                                       "de103: folder: Path/File access error\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The line of a failure of the reading ----------------------------------------------------

struct FarFailure {
  const char* name;
  std::string inserted;
  // True puts the text at the very end, so that the file itself cuts the record short; false puts
  // it at three quarters of the size, with more records behind it.
  bool at_end;
  const char* message;
};

void PrintTo(const FarFailure& c, std::ostream* os) {
  *os << c.name;
}

// Far beyond 8 MB, in a part of the file that another thread reads (where the processors allow
// it), the line is that of the byte where the reading met the failure.
class FarIntoALargeFile : public ::testing::TestWithParam<FarFailure> {};

TEST_P(FarIntoALargeFile, AFailureTellsItsLine) {
  const FarFailure& c = GetParam();
  // 12 MB is 12,582,912 bytes, and three quarters of it is 9,437,184, which lies beyond 8 MB
  // (8,388,608). A smaller size could move the failure back below that mark.
  const std::size_t size = std::size_t{12} << 20;
  const LargeInput input = large_input_with(size, c.at_end ? size : size * 3 / 4, c.inserted);
  TempDir dir;
  dir.write("big.csv", input.content);
  const RunResult run = run_de103_with(dir, {"big.csv"});
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  // The line number comes from the generated input, since it depends on how many lines were needed
  // to reach the wanted position.
  EXPECT_EQ(run.err,
            "de103: big.csv: line " + std::to_string(input.line) + ": " + c.message + "\n");
  // Checks the test's own input. The search gives the first occurrence, so the inserted text must
  // not occur earlier in the generated records.
  EXPECT_GE(input.content.find(c.inserted), std::size_t{8} << 20);
}

// The byte 0x1A ends the text as the end of the file would, so its record lacks a price although
// more data follows. In that literal the comma also ends the hex escape; a hex digit there would
// be taken into it.
INSTANTIATE_TEST_SUITE_P(
    Failures, FarIntoALargeFile,
    ::testing::Values(
        FarFailure{"AFieldTooLong", "Fund far down," + std::string(40000, 'L') + "\r\n", false,
                   "Illegal function call"},
        FarFailure{"AnEndOfTextByteInsideARecord", "Fund far down,T\x1A,1\r\n", false,
                   "Input past end of file"},
        FarFailure{"ARecordCutShortAtTheEnd", "Lonely", true, "Input past end of file"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Hints and warnings ---------------------------------------------------------------------

struct AdviceCase {
  const char* name;
  std::string input;
  // Also decides whether a report is expected: 0 requires zk.TXT, with or without a warning, and
  // any other value requires that it is absent.
  int exit_code;
  std::string errors;  // all of standard error
};

void PrintTo(const AdviceCase& c, std::ostream* os) {
  *os << c.name;
}

class InputAsDownloaded : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(InputAsDownloaded, GetsAHintBehindItsFailureOrAWarningBehindItsReport) {
  const AdviceCase& c = GetParam();
  TempDir dir;
  dir.write("zk.csv", c.input);
  const RunResult run = run_de103_with(dir, {"zk.csv"});
  EXPECT_EQ(run.exit_code, c.exit_code) << describe(run);
  EXPECT_EQ(run.out, "");
  // A hint is a second line behind the failure and does not repeat the file's name. A warning
  // stands alone, so it names the file itself.
  EXPECT_EQ(run.err, c.errors);
  EXPECT_EQ(dir.exists("zk.TXT"), c.exit_code == 0);
}

// Shared by the two LF cases. It is a whole line with its own prefix and is appended to a message
// that already ends in a line feed.
const std::string LF_HINT =
    "de103: hint: the lines end in LF only: give --csv, or end the lines with CR LF\n";

INSTANTIATE_TEST_SUITE_P(
    Signs, InputAsDownloaded,
    ::testing::Values(
        AdviceCase{"LfLineEnds", "Title\nName,Price\nAlpha,1\nBeta,2\n", 255,
                   "de103: zk.csv: line 4: Input past end of file\n" + LF_HINT},
        AdviceCase{"LfLineEndsFrom32KB", "Title\nName,Price\n" + std::string(33000, 'x') + "\n",
                   255, "de103: zk.csv: line 3: Illegal function call\n" + LF_HINT},
        AdviceCase{"DoubledQuoteThatFails",
                   "Title\r\nName,Price\r\n\"Fund \"\"A\"\"\",1\r\nBeta,2\r\n", 255,
                   "de103: zk.csv: line 4: Input past end of file\n"
                   "de103: hint: a quoted value holds a doubled quote (\"\"): give --csv\n"},
        AdviceCase{"DoubledQuoteThatConverts",
                   "Title\r\nName,Price\r\n\"W. H. \"\"Bud\"\" Barron\",1\r\n", 0,
                   "de103: warning: zk.csv: a quoted value holds a doubled quote (\"\"), read as "
                   "the value's end without --csv: give --csv\n"},
        AdviceCase{"ByteOrderMarkInFrontOfTheHeader",
                   "Title\r\n\xEF\xBB\xBFName,Price\r\nAlpha,1\r\n", 0,
                   "de103: warning: zk.csv: a byte-order mark stands in front of the header, read "
                   "as part of its first name without --csv: give --csv\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeasuringPassFailure, LeavesAnExistingReportUntouched) {
  TempDir dir;
  dir.write("cut.csv", "Title\r\nName,Price\r\nAlpha,1\r\nBeta");
  // Survives only if the failure is found before the report is opened for writing. A successful
  // run would replace it, as ReplacesAnOlderReportWithoutAQuestion shows.
  dir.write("cut.TXT", "an older report\r\n");
  const RunResult run = run_de103_with(dir, {"cut.csv"});
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(dir.read("cut.TXT"), "an older report\r\n");
}

// --- Usage errors ---------------------------------------------------------------------------

struct UsageCase {
  Arguments arguments;
  // Only the middle of the message: the test puts "de103: " in front, and a line feed and HINT
  // behind.
  const char* problem;
};

// These cases have no name, so GoogleTest numbers them, and the printed arguments tell which one
// failed.
void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.arguments);
}

class UsageError : public ::testing::TestWithParam<UsageCase> {};

// Exit code 2 keeps a wrong command line apart from the 255 of a failed file. The input is a good
// one, so the unchanged snapshot shows that the arguments are checked before any file is
// converted.
TEST_P(UsageError, ConvertsNothingAndEndsWithTwo) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  const RunResult run = run_de103_with(dir, GetParam().arguments);
  EXPECT_EQ(run.exit_code, 2) << describe(run);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "de103: " + std::string(GetParam().problem) + "\n" + HINT);
  EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}}));
}

// In the third case out.txt is taken as the REPORT, and the same file given twice still counts as
// 2. In the last, "--" is no FILE itself, so none is left.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, UsageError,
    ::testing::Values(UsageCase{{"--bogus", "zk.csv"}, "unknown option '--bogus'"},
                      UsageCase{{"zk.csv", "-x"}, "unknown option '-x'"},
                      UsageCase{{"-o", "out.txt", "zk.csv", "zk.csv"},
                                "option '-o' takes one FILE only, not 2"},
                      UsageCase{{"zk.csv", "-o"}, "option '-o' needs a REPORT"},
                      UsageCase{{"--"}, "no FILE given"}));

// --- A report that would be the input -------------------------------------------------------

struct SameFileCase {
  const char* name;
  const char* setup;  // "hard" or "": how zk.TXT reaches zk.csv
  Arguments arguments;
  // Spelled as the program shows it, so "./zk.csv" keeps its "./".
  const char* file;  // the report, named in the message
};

void PrintTo(const SameFileCase& c, std::ostream* os) {
  *os << c.name;
}

class ReportIsTheInput : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(ReportIsTheInput, IsRefusedWithFileAlreadyOpenAndTheInputStaysWhole) {
  const SameFileCase& c = GetParam();
  TempDir dir;
  dir.write("zk.csv", example_input());
  // Makes zk.TXT, the default report of zk.csv, a second name of the same file. The names differ,
  // so comparing paths as text could not detect this case.
  if (std::string(c.setup) == "hard") fs::create_hard_link(dir / "zk.csv", dir / "zk.TXT");

  const RunResult run = run_de103_with(dir, c.arguments);

  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err, "de103: " + std::string(c.file) + ": File already open\n");
  // Opening the report for writing would empty the input, so the refusal has to come before that.
  EXPECT_EQ(dir.read("zk.csv"), example_input());
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReportIsTheInput,
    ::testing::Values(SameFileCase{"HardLink", "hard", {"zk.csv"}, "zk.TXT"},
                      SameFileCase{"OptionNamesTheInput", "", {"-o", "zk.csv", "zk.csv"}, "zk.csv"},
                      SameFileCase{"OptionSpellsTheInputOtherwise",
                                   "",
                                   {"-o", "./zk.csv", "zk.csv"},
                                   "./zk.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace de103::e2e
