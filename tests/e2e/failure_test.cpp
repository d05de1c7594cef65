// Runs that end in a failure: the report on a redirected standard output, exit code 255, no
// key wait, and the files left as they were (or the report as far as it was written).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/failure_cases.h"

namespace de103::e2e {
namespace {

namespace fs = std::filesystem;

std::vector<FailureCase> failure_cases() {
  const auto with_example = [](const TempDir& dir) { example_as(dir, "zk.csv"); };
  const auto with_old_report = [](std::string input) {
    return [input](const TempDir& dir) {
      dir.write("zk.csv", input);
      dir.write("ZK.TXT", "an older report\r\n");
    };
  };
  const std::string answered = FIRST_PROMPT + "zk.csv\r\n";
  return {
      {"MissingFile", nullptr, "zk.csv\r\r", answered, "File not found", std::nullopt},
      {"EmptyAnswer", with_example, "\r\r", FIRST_PROMPT + "\r\n", "Bad file name or number",
       std::nullopt},
      {"InputWithoutCarriageReturn", with_example, "zk.csv", FIRST_PROMPT, "Input past end of file",
       std::nullopt},
      {"NoInputAtAll", with_example, "", FIRST_PROMPT, "Input past end of file", std::nullopt},
      // The report is complete before the last prompt meets the end of the input.
      {"InputEndsAtTheLastPrompt", with_example, "zk.csv\r",
       answered + "\r\nFINISHED\r\n\r\n" + LAST_PROMPT, "Input past end of file",
       std::make_pair(std::string("ZK.TXT"), example_report())},
      {"RefusedByteInTheName", with_example, "zk.csv*\r\r", FIRST_PROMPT + "zk.csv*\r\n",
       "Bad file name", std::nullopt},
      {"DirectoryNamedAsInput", [](const TempDir& dir) { fs::create_directory(dir / "sub.csv"); },
       "sub.csv\r\r", FIRST_PROMPT + "sub.csv\r\n", "Path/File access error", std::nullopt},
      {"MissingDirectory", with_example, "nodir\\zk.csv\r\r", FIRST_PROMPT + "nodir\\zk.csv\r\n",
       "Path not found", std::nullopt},
      {"TooManyColumns",
       [](const TempDir& dir) {
         dir.write("wide.csv", "Wide\r\n" + header_of_columns(16383) + "\r\n");
       },
       "wide.csv\r\r", FIRST_PROMPT + "wide.csv\r\n", "Subscript out of range", std::nullopt},
      {"LineOfTheGatheringLimit",
       [](const TempDir& dir) { dir.write("zk.csv", std::string(32767, 't') + "\r\nA\r\n1\r\n"); },
       "zk.csv\r\r", answered, "Illegal function call", std::nullopt},
      // Pass 1 needs two lines; pass 2 a complete last record: the old report stays untouched.
      {"TitleOnlyLeavesTheOldReport", with_old_report("Title only\r\n"), "zk.csv\r\r", answered,
       "Input past end of file", std::nullopt},
      {"ShortRecordLeavesTheOldReport", with_old_report("T\r\nA,B\r\n1\r\n"), "zk.csv\r\r",
       answered, "Input past end of file", std::nullopt},
      // ZK.DAT gives the report name ZK.DAT.TXT, which is refused when pass 3 creates it.
      {"ReportNameRefused", [](const TempDir& dir) { example_as(dir, "zk.dat"); }, "zk.dat\r\r",
       FIRST_PROMPT + "zk.dat\r\n", "Bad file name", std::nullopt},
      // Nothing after the header row: pass 3 has written the title block and the header row.
      {"NothingAfterTheHeaderRow", [](const TempDir& dir) { dir.write("zk.csv", "T\r\nA,B\r\n"); },
       "zk.csv\r\r", answered, "Input past end of file",
       std::make_pair(std::string("ZK.TXT"), std::string("\r\n T\r\n\r\n A B"))},
  };
}

class FailedRun : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedRun, ReportsTheFailureAndLeavesTheFilesAsTheSystemSays) {
  const FailureCase& c = GetParam();
  TempDir dir;
  if (c.setup) c.setup(dir);
  Snapshot expected = snapshot(dir);
  if (c.report) expected[c.report->first] = c.report->second;

  const RunResult run = run_de103(dir, c.input);

  ASSERT_FALSE(run.timed_out) << describe(run);
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_TRUE(is_failure_log(run.out, banner() + c.dialogue, c.message));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(snapshot(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedRun, ::testing::ValuesIn(failure_cases()),
                         [](const auto& info) { return std::string(info.param.name); });
// What only a host's own file system has: its drives, its special files, its locks.
INSTANTIATE_TEST_SUITE_P(HostCauses, FailedRun, ::testing::ValuesIn(host_failure_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// 16,382 columns still fit the column tables: the run gets as far as pass 3.
TEST(ColumnTables, TakeOneColumnLessThanTheLimit) {
  TempDir dir;
  dir.write("wide.csv", "Wide\r\n" + header_of_columns(16382) + "\r\n");

  const RunResult run = run_de103(dir, "wide.csv\r\r");

  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_TRUE(
      is_failure_log(run.out, banner() + FIRST_PROMPT + "wide.csv\r\n", "Input past end of file"));
  ASSERT_TRUE(dir.exists("WIDE.TXT"));
  const std::string start = "\r\n Wide\r\n\r\n a a";
  EXPECT_EQ(dir.read("WIDE.TXT").substr(0, start.size()), start);
}

// --- The place of a failure ---------------------------------------------------------------------

std::string place_of(const std::function<void(const TempDir&)>& setup, const std::string& input,
                     const std::string& dialogue, const char* message) {
  TempDir dir;
  if (setup) setup(dir);
  const RunResult run = run_de103(dir, input);
  std::string place;
  EXPECT_TRUE(is_failure_log(run.out, banner() + dialogue, message, &place)) << describe(run);
  return place;
}

TEST(FailurePlace, NamesTheCallSiteOfTheFailingOperation) {
  const auto with_example = [](const TempDir& dir) { example_as(dir, "zk.csv"); };
  const std::string at_first_prompt =
      place_of(with_example, "", FIRST_PROMPT, "Input past end of file");
  const std::string at_last_prompt = place_of(
      with_example, "zk.csv\r", FIRST_PROMPT + "zk.csv\r\n\r\nFINISHED\r\n\r\n" + LAST_PROMPT,
      "Input past end of file");
  const std::string at_open =
      place_of(nullptr, "zk.csv\r", FIRST_PROMPT + "zk.csv\r\n", "File not found");
  const std::string at_open_again =
      place_of(nullptr, "zk.csv\r", FIRST_PROMPT + "zk.csv\r\n", "File not found");

  EXPECT_NE(at_first_prompt, at_last_prompt);
  EXPECT_NE(at_first_prompt, at_open);
  EXPECT_NE(at_last_prompt, at_open);
  EXPECT_EQ(at_open, at_open_again);
}

}  // namespace
}  // namespace de103::e2e
