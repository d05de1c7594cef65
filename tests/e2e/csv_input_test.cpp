// The built program reading a download as it comes: --csv, --title TEXT, and the standard input
// as the FILE "-".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/process_runner.h"

namespace de103::e2e {
namespace {

// Small files in the ways that downloads come (csv-spectrum's cases, vega-datasets' lists),
// each with its report, byte for byte.
struct Download {
  // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
  // underscores, and no name twice.
  const char* name;
  std::string content;
  std::string report;  // behind the title block of "T"
};

// An empty line, the title behind one blank, and another empty line. The expected rows follow
// directly, and the last of them has no line end.
const std::string TITLE_BLOCK = "\r\n T\r\n\r\n";

// An empty field, quoted or not, shows as --, and a line without values gives no row. In newlines
// the blank before the quoted CR LF stays and the CR LF becomes a second one, hence two blanks
// before "a time". In spreadsheet_rows the comma ending each line adds no third column.
const Download DOWNLOADS[] = {
    {"comma_in_quotes", "first,last,address\nJohn,Doe,\"120 any st., Anytown\"\n",
     " first last address\r\n John  Doe  120 any st., Anytown"},
    {"escaped_quotes", "a,b\n1,\"ha \"\"ha\"\" ha\"\n3,4\n", " a b\r\n 1 ha \"ha\" ha\r\n 3 4"},
    {"json", "key,val\n1,\"{\"\"type\"\": \"\"Point\"\"}\"\n",
     " key val\r\n 1   {\"type\": \"Point\"}"},
    {"newlines", "a,b,c\r\n1,2,3\r\n\"Once upon \r\na time\",5,6\r\n7,8,9\r\n",
     " a                 b c\r\n 1                 2 3\r\n Once upon  a time 5 6\r\n"
     " 7                 8 9"},
    {"empty_lines_and_fields", "a,bb,cc\n1,\"\",\"\"\n\n2,3,4\n",
     " a bb cc\r\n 1 -- --\r\n 2 3  4"},
    {"byte_order_mark", "\xEF\xBB\xBFName,Price\r\nAlpha,1.5\r\n",
     " Name                                    Price\r\n"
     " Alpha  ...............................  1.5"},
    {"spreadsheet_rows", "Code,Value,\nA,1,\n,,\n,2,\n", " Code Value\r\n A    1\r\n --   2"},
};

class CsvDownload : public ::testing::TestWithParam<Download> {};

TEST_P(CsvDownload, ConvertsWithoutEditing) {
  const Download& d = GetParam();
  TempDir dir;
  dir.write("download.csv", d.content);
  const RunResult run = run_de103_with(dir, {"--csv", "--title", "T", "download.csv"});
  EXPECT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.read("download.TXT"), TITLE_BLOCK + d.report);
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvDownload, ::testing::ValuesIn(DOWNLOADS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CsvInput, FailuresTellTheLineAndGoOnWithTheNextFile) {
  TempDir dir;
  dir.write("wide.csv", "a,b\n1,2\n\n3,4,5,\n");
  dir.write("open.csv", "a,b\r\n1,\"2\r\n3,4\r\n");
  dir.write("good.csv", "a\n1\n");
  const RunResult run =
      run_de103_with(dir, {"--csv", "--title=T", "wide.csv", "open.csv", "good.csv"});
  // The third file converts, yet the failures before it decide the exit code.
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err,
            "de103: wide.csv: line 4: Subscript out of range (3 values, the header has 2)\n"
            "de103: open.csv: line 2: Input past end of file (the quote opened here is not "
            "closed)\n");
  EXPECT_FALSE(dir.exists("wide.TXT"));
  EXPECT_FALSE(dir.exists("open.TXT"));
  EXPECT_EQ(dir.read("good.TXT"), TITLE_BLOCK + " a\r\n 1");
}

TEST(CsvInput, TitleWithTheProvidersReadingAndALineEndRefused) {
  TempDir dir;
  dir.write("zk.csv", "a,b\r\n1,2\r\n");
  // The title comes from the option, so the file's first line is taken as the header even without
  // --csv.
  const RunResult run = run_de103_with(dir, {"--title", "Given, with a comma", "zk.csv"});
  EXPECT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(dir.read("zk.TXT"), "\r\n Given, with a comma\r\n\r\n a b\r\n 1 2");
  const RunResult refused = run_de103_with(dir, {"--title", "a\nb", "zk.csv"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err,
            "de103: the TEXT of '--title' holds a line end\n"
            "Try 'de103 --help' for more information.\n");
}

TEST(StandardInput, APipeIsReadThreeTimesAndItsReportGoesToStandardOutput) {
  TempDir dir;
  const RunResult run =
      run_program(DE103_BINARY, dir.path(), "Name,Price\nAlpha,1.5\n", {"--csv", "--title=T", "-"});
  EXPECT_EQ(run.exit_code, 0) << describe(run);
  // Standard output holds the report alone, with no banner or prompts, so it is compared whole.
  EXPECT_EQ(run.out, TITLE_BLOCK +
                         " Name                                    Price\r\n"
                         " Alpha  ...............................  1.5");
  EXPECT_EQ(snapshot(dir), Snapshot{});  // the temporary copy is elsewhere, and gone
  // With neither --csv nor --title the first line, t, is the title; -o sends the report to a file
  // and leaves standard output empty.
  const RunResult to_file =
      run_program(DE103_BINARY, dir.path(), "t\r\na\r\n1\r\n", {"-o", "out.txt", "-"});
  EXPECT_EQ(to_file.exit_code, 0) << describe(to_file);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(dir.read("out.txt"), "\r\n t\r\n\r\n a\r\n 1");
}

TEST(StandardInput, AnEmptyPipeFailsAsAnEmptyFile) {
  TempDir dir;
  const RunResult run = run_program(DE103_BINARY, dir.path(), "", {"--csv", "-"});
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.err, "de103: standard input: line 1: Input past end of file\n");
}

}  // namespace
}  // namespace de103::e2e
