/*
 * Converts small input texts held in a fake file system and compares the finished report with
 * expected text, blank for blank. ReportTest makes the passes one by one, so that a test can also
 * look at the layout between or after them; the layout measured by the first two passes is what
 * the third writes by. RunOverExistingReport instead drives the whole run from the console, to
 * show in which pass an older report is first touched. The helpers in between build numbered
 * records and the rows expected of them, mostly to test the header that returns after 19 records.
 */
#include "conversion/report_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/stream_console.h"
#include "conversion/conversion_support.h"
#include "conversion/program_flow.h"
#include "support/open_channels.h"

namespace de103::conversion {
namespace {

using test_support::CapturedOutput;
using test_support::crlf_lines;
using test_support::failure_of;
using test_support::ZK_NAMES;
using test_support::PassFiles;
using test_support::report_lines;
using test_support::ScriptedKeys;

using Lines = std::vector<std::string>;

constexpr const char* INPUT_PATH = "C:\\ZK.CSV";
constexpr const char* REPORT_PATH = "C:\\ZK.TXT";

class ReportTest : public ::testing::Test {
 protected:
  // Passes 1 and 2 over ZK.CSV, as the run makes them.
  void measure(const std::string& content) {
    // The content must be in place before pass 1 opens the file. The column count then sizes the
    // layout, and the width scan fills it in, so the order of these three steps is fixed.
    files_.fs.files[INPUT_PATH] = content;
    layout_ = make_layout(scan_column_count(files_.reader, "ZK.CSV"));
    scan_column_widths(files_.reader, "ZK.CSV", layout_);
  }

  // Needs the layout that measure() leaves, and works on that same object, so a test can check
  // widths and headers after the report is written.
  void write_report() {
    ReportWriter(files_.reader, files_.writer).write_report(ZK_NAMES, layout_);
  }

  // The three passes; the report as they leave it.
  std::string convert(const std::string& content) {
    measure(content);
    write_report();
    // All three passes must leave both channels free and no file open. These checks are EXPECT and
    // not ASSERT because a fatal assertion cannot stand in a function that returns a value.
    EXPECT_FALSE(testing::holds(files_.channels, files_.reader));
    EXPECT_FALSE(testing::holds(files_.channels, files_.writer));
    EXPECT_EQ(files_.fs.open_count(), 0u);
    return files_.fs.files.at(REPORT_PATH);
  }

  PassFiles files_;
  Layout layout_;
};

// --- The fund price list

TEST_F(ReportTest, WritesTheFundPriceList) {
  const std::string report = convert(test_support::fund_price_list());

  EXPECT_EQ(report,
            "\r\n"
            " Fund prices, sample list, end of year\r\n"
            "\r\n"
            " Name                                    Ticker Price Yield\r\n"
            " Alpha Global Equity Fund  ............  AGEF   25.10 1.2\r\n"
            " Beta Short Term Bond Index Fund  .....  BSTB   --    3.4\r\n"
            " Gamma Total Market Fund with a\r\n"
            " Very Long Descriptive Name  .........   GTMF   101.5 --\r\n"
            " Delta  Index Fund  ...................  DIF    9.87  0.5");
  // A width is the longest value plus one: Ticker has 6 characters and gets 7, Price and Yield
  // have 5 and get 6. The name column does not follow its names but has the fixed 40.
  EXPECT_EQ(layout_.widths, (std::vector<int>{40, 7, 6, 6}));
  EXPECT_EQ(layout_.headers, (std::vector<std::string>{"Name", "Ticker", "Price", "Yield"}));
}

TEST_F(ReportTest, OpensTheInputAThirdTimeBeforeTheReport) {
  convert(crlf_lines({"T", "Code,Value", "C01,101"}));

  const auto& log = files_.fs.log;
  const auto first_report = std::find_if(log.begin(), log.end(), [](const std::string& entry) {
    return entry.find("ZK.TXT") != std::string::npos;
  });
  ASSERT_NE(first_report, log.end());
  // One open for the column count, one for the widths and one for the report itself. All three
  // must stand in the log before its first entry that names the report.
  EXPECT_EQ(std::count(log.begin(), first_report, std::string("open_read ") + INPUT_PATH), 3);
}

// --- Blocks of 19 records

const std::string CODE_VALUE_HEADER = " Code Value";
const Lines TITLE_BLOCK = {"", " T", ""};

// Pads to two digits, so that codes have three characters for records 1 to 99 and the columns stay
// aligned.
std::string code(int record) {
  return (record < 10 ? "C0" : "C") + std::to_string(record);
}

// The data line of a record and its report row (Code is 5 wide).
std::string data_line(int record) {
  return code(record) + "," + std::to_string(100 + record);
}
// The value's column begins at 2 + 5 = 7: one blank, three characters of code and two more blanks
// come before it.
std::string row(int record) {
  return " " + code(record) + "  " + std::to_string(100 + record);
}

Lines rows(int first, int last) {
  Lines lines;
  for (int record = first; record <= last; ++record) lines.push_back(row(record));
  return lines;
}

// The tail goes behind the header line and the data lines but not behind the title. A comma as
// tail gives those lines one more, empty field than there are columns.
std::string code_value_file(int records, std::string_view line_tail = "") {
  std::string text = crlf_lines({"T"}) + "Code,Value" + std::string(line_tail) + "\r\n";
  for (int record = 1; record <= records; ++record) {
    text += data_line(record) + std::string(line_tail) + "\r\n";
  }
  return text;
}

Lines join(std::initializer_list<Lines> parts) {
  Lines lines;
  for (const Lines& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

struct BlockCase {
  int records;
  Lines lines;
};

// Googletest finds this through the argument's namespace, so it must stay beside BlockCase. It
// names a failing case by its record count.
void PrintTo(const BlockCase& c, std::ostream* os) {
  *os << c.records << " records";
}

class ReportBlocks : public ReportTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ReportBlocks, RepeatsTheHeaderAfterEvery19Records) {
  EXPECT_EQ(report_lines(convert(code_value_file(GetParam().records))), GetParam().lines);
}

// The empty line is there because two line ends come before the repeated header: the first ends
// the last row, the second makes the empty line. With exactly 19 or 38 records the report
// therefore ends with a header that has no rows. Keep this below CODE_VALUE_HEADER, which must be
// initialized first.
const Lines REPEAT = {"", CODE_VALUE_HEADER};

INSTANTIATE_TEST_SUITE_P(
    RecordCounts, ReportBlocks,
    ::testing::Values(
        BlockCase{1, join({TITLE_BLOCK, {CODE_VALUE_HEADER}, rows(1, 1)})},
        BlockCase{18, join({TITLE_BLOCK, {CODE_VALUE_HEADER}, rows(1, 18)})},
        BlockCase{19, join({TITLE_BLOCK, {CODE_VALUE_HEADER}, rows(1, 19), REPEAT})},
        BlockCase{20, join({TITLE_BLOCK, {CODE_VALUE_HEADER}, rows(1, 19), REPEAT, rows(20, 20)})},
        BlockCase{
            38,
            join({TITLE_BLOCK, {CODE_VALUE_HEADER}, rows(1, 19), REPEAT, rows(20, 38), REPEAT})}));

TEST_F(ReportTest, Writes21RecordsInTwoBlocks) {
  const Lines lines = report_lines(convert(code_value_file(21)));

  // 3 title lines, 1 header, 19 rows, 2 lines of repeat and 2 rows make 27. The check is fatal
  // because the lines below index up to 26.
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " T");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], " Code Value");
  for (int record = 1; record <= 19; ++record) EXPECT_EQ(lines[3 + record], row(record));
  EXPECT_EQ(lines[4], " C01  101");
  EXPECT_EQ(lines[22], " C19  119");
  EXPECT_EQ(lines[23], "");
  EXPECT_EQ(lines[24], " Code Value");
  EXPECT_EQ(lines[25], " C20  120");
  EXPECT_EQ(lines[26], " C21  121");  // the report's last line, with no line end
}

TEST_F(ReportTest, ABlankLineCountsAsARecordOfItsBlock) {
  std::string content = code_value_file(5) + "\r\n";
  for (int record = 6; record <= 20; ++record) content += data_line(record) + "\r\n";

  EXPECT_EQ(report_lines(convert(content)),
            join({TITLE_BLOCK, {CODE_VALUE_HEADER}, rows(1, 18), REPEAT, rows(19, 20)}));
}

TEST_F(ReportTest, ABlankRecordEndingABlockLeavesALineWithOneBlank) {
  // Here the blank record is the nineteenth. The header follows it instead of a row, so the one
  // blank it moved over remains as a line.
  std::string content = code_value_file(18) + "\r\n";
  content += data_line(19) + "\r\n";

  EXPECT_EQ(report_lines(convert(content)),
            join({TITLE_BLOCK, {CODE_VALUE_HEADER}, rows(1, 18), {" "}, REPEAT, rows(19, 19)}));
}

TEST_F(ReportTest, LinesEndingWithACommaGiveBlocksOf9And10Rows) {
  // The empty field behind a line's last comma is read as the first field of a new record, which
  // makes it a blank record. The header's is record 1, C01 is 2, its blank 3, and so on: the blank
  // behind C09 is record 19 and ends the first block, and C19 is record 38 and ends the second.
  // The blank behind C21 ends the report.
  const std::string report = convert(code_value_file(21, ","));

  EXPECT_EQ(report_lines(report), join({TITLE_BLOCK,
                                        {CODE_VALUE_HEADER},
                                        rows(1, 9),
                                        {" "},
                                        REPEAT,
                                        rows(10, 19),
                                        REPEAT,
                                        rows(20, 21),
                                        {" "}}));
  // The comma at the end adds no third column, and the blank records widen nothing.
  EXPECT_EQ(layout_.widths, (std::vector<int>{5, 6}));
}

TEST_F(ReportTest, AnEmptyLineAtTheEndEndsTheReportWithOneBlank) {
  const std::string report = convert(code_value_file(2) + "\r\n");

  EXPECT_EQ(report, "\r\n T\r\n\r\n Code Value\r\n C01  101\r\n C02  102\r\n ");
}

// --- The first column's header

struct HeaderCase {
  std::string header;
  std::string report;
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << '"' << c.header << '"';
}

class ReportNameHeader : public ReportTest, public ::testing::WithParamInterface<HeaderCase> {};

// The first record tells the two treatments apart: in a name column its \xAE byte becomes a blank
// and dots lead to the next column. The empty last field of the second record shows as -- in both.
TEST_P(ReportNameHeader, OnlyNameMakesTheNameColumn) {
  const std::string content =
      crlf_lines({"T", GetParam().header + ",Ticker", "Alpha\xAE Fund,AGEF", "Beta,"});

  EXPECT_EQ(convert(content), GetParam().report);
}

// The name cells fill 40 places: 11 characters of name, 2 blanks, 25 dots and 2 blanks, or 4, 2,
// 32 and 2.
const std::string NAME_COLUMN_REPORT = "\r\n T\r\n\r\n Name" + std::string(36, ' ') +
                                       "Ticker\r\n Alpha  Fund  " + std::string(25, '.') +
                                       "  AGEF\r\n Beta  " + std::string(32, '.') + "  --";

// Column 1 keeps its measured width (12) and its names as they are.
std::string plain_column_report(std::string_view header) {
  return "\r\n T\r\n\r\n " + std::string(header) + std::string(12 - header.size(), ' ') +
         "Ticker\r\n Alpha\xAE Fund AGEF\r\n Beta        --";
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, ReportNameHeader,
    ::testing::Values(HeaderCase{"Name", NAME_COLUMN_REPORT},
                      // The header's value as a field: blanks and quotes are not part of it.
                      HeaderCase{"  Name  ", NAME_COLUMN_REPORT},
                      HeaderCase{"\"Name\"", NAME_COLUMN_REPORT},
                      HeaderCase{"name", plain_column_report("name")},
                      HeaderCase{"NAME", plain_column_report("NAME")},
                      HeaderCase{"Names", plain_column_report("Names")}));

TEST_F(ReportTest, AQuotedHeaderHoldingACommaIsOneColumn) {
  // The quotes are not measured: the longest values have 9 characters, the width is 10 and Price
  // starts at column 12.
  const std::string content =
      crlf_lines({"T", "\"Fund, Inc\",Price", "Alpha,1", "\"Beta, Ltd\",22"});

  EXPECT_EQ(convert(content), "\r\n T\r\n\r\n Fund, Inc Price\r\n Alpha     1\r\n Beta, Ltd 22");
  EXPECT_EQ(layout_.headers, (std::vector<std::string>{"Fund, Inc", "Price"}));
}

// --- Narrow and wide columns

TEST_F(ReportTest, EmptyFieldMarkFillsAColumnOfWidth2) {
  // The empty field measures 0 but the header B gives the column width 2, which the two dashes
  // fill completely, so the next value follows with no blank between.
  EXPECT_EQ(convert(crlf_lines({"T", "A,B,C", "x,,1"})), "\r\n T\r\n\r\n A B C\r\n x --1");
}

TEST_F(ReportTest, EmptyFieldMarkInAColumnOfWidth1PutsTheRestOnANewLine) {
  // The second column is empty throughout, so its width is 1 and the stops are 2, 4 and 5. The
  // dashes take columns 4 and 5, the position is then past stop 5, and the value goes to column 5
  // of a new line. An empty header is written as nothing, not as dashes, so the header row stays
  // whole.
  EXPECT_EQ(convert(crlf_lines({"T", "A,,C", "x,,1", "y,,2"})),
            "\r\n T\r\n\r\n A  C\r\n x --\r\n    1\r\n y --\r\n    2");
  EXPECT_EQ(layout_.widths, (std::vector<int>{2, 1, 2}));
}

TEST_F(ReportTest, StopsPast255AreNotCapped) {
  // 299 characters make a width of 300, so the second column's stop is 2 + 300 = 302.
  const std::string long_field(299, 'x');

  // Stop 302 aims at column 47; the counter after the 299 bytes from column 2 is 300 - 256.
  EXPECT_EQ(convert(crlf_lines({"T", "A,B", long_field + ",v"})),
            "\r\n T\r\n\r\n A" + std::string(44, ' ') + "B\r\n " + long_field + "  v");
}

// --- The end of the input

TEST_F(ReportTest, NothingAfterTheHeaderFailsAfterTheHeaderWasWritten) {
  files_.fs.files[REPORT_PATH] = "an older report";
  // Pass 2 takes the header line as a record and so gets through. Pass 3 has already used the
  // header up when it asks for a first record.
  measure(crlf_lines({"T", "Code,Value"}));

  EXPECT_EQ(failure_of([&] { write_report(); }), run::INPUT_PAST_END);

  // The end of the run closes what is open.
  files_.reader.close();
  files_.writer.close();
  EXPECT_EQ(files_.fs.files.at(REPORT_PATH), "\r\n T\r\n\r\n Code Value");
}

TEST_F(ReportTest, AHeaderEndingWithACommaIsFollowedByABlankRecord) {
  // Unlike a header with nothing behind it, the last comma leaves an empty field to read, so the
  // run does not fail.
  EXPECT_EQ(convert(crlf_lines({"T", "Code,Value,"})), "\r\n T\r\n\r\n Code Value\r\n ");
}

// --- The run's passes and an existing report

class RunOverExistingReport : public ::testing::Test {
 protected:
  // A run that is given the name zk.csv and then Enter.
  std::optional<int> run(const std::string& content) {
    files_.fs.files[INPUT_PATH] = content;
    files_.fs.files[REPORT_PATH] = "an older report";
    // Gives the error number of the failure, or nothing when the run completes.
    return failure_of([&] { run_conversion(console_, files_.reader, files_.writer); });
  }

  bool report_touched() const {
    // Searches the log as well because equal content alone would not show that the report had been
    // opened.
    return std::any_of(files_.fs.log.begin(), files_.fs.log.end(), [](const std::string& entry) {
      return entry.find("ZK.TXT") != std::string::npos;
    });
  }

  PassFiles files_;
  CapturedOutput shown_;
  console::StreamConsoleOutput output_{shown_, console::StreamConsoleOutput::REDIRECTED_WIDTH};
  ScriptedKeys keys_{"zk.csv", ""};
  // Must stay the last member: members are initialized in the order of declaration, and the
  // console is built on output_ and keys_.
  console::Console console_{output_, keys_};
};

TEST_F(RunOverExistingReport, FailureInPass1LeavesItUntouched) {
  EXPECT_EQ(run("Only a title\r\n"), run::INPUT_PAST_END);
  EXPECT_EQ(files_.fs.files.at(REPORT_PATH), "an older report");
  EXPECT_FALSE(report_touched());
}

TEST_F(RunOverExistingReport, FailureInPass2LeavesItUntouched) {
  // The last record lacks its second field. Pass 1 gets by, as it counts the columns by the
  // header; pass 2 reads the records and meets the end of the file first.
  EXPECT_EQ(run(crlf_lines({"T", "A,B", "1,2", "3"})), run::INPUT_PAST_END);
  EXPECT_EQ(files_.fs.files.at(REPORT_PATH), "an older report");
  EXPECT_FALSE(report_touched());
}

TEST_F(RunOverExistingReport, PassThreeReplacesIt) {
  EXPECT_EQ(run(crlf_lines({"T", "A,B", "1,2"})), std::nullopt);
  EXPECT_EQ(files_.fs.files.at(REPORT_PATH), "\r\n T\r\n\r\n A B\r\n 1 2");
}

}  // namespace
}  // namespace de103::conversion
