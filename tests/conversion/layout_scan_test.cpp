/*
 * Checks the two passes that measure an input file before a report is laid out. Pass 1 reads the
 * title and header and counts the columns, make_layout turns that count into a table of zero
 * widths, and pass 2 reads the file again to fill the table and keep the title. The order matters,
 * because pass 2 groups fields into records by the column count, not by line ends. Both passes
 * share one reader, so each must close the file when it is done.
 */
#include "conversion/layout_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion_support.h"
#include "support/open_channels.h"

namespace de103::conversion {
namespace {

using test_support::crlf_lines;
using test_support::failure_of;
using test_support::PassFiles;

// The tests store the content under this full path but hand the passes plain ZK.CSV, so the name
// has to resolve to the root of drive C.
constexpr const char* INPUT_PATH = "C:\\ZK.CSV";

const std::string& FUND_PRICES = test_support::fund_price_list();

// --- The columns of a header line

struct HeaderCase {
  std::string header;
  int columns;
};

// The quotes around the header keep empty and blank headers visible in the test output.
void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << '"' << c.header << '"';
}

class CountHeaderColumns : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CountHeaderColumns, CountsTheFieldsOfTheLine) {
  EXPECT_EQ(count_header_columns(GetParam().header), GetParam().columns);
}

// The count never drops below 1, even for an empty line. A comma ends the field in front of it and
// opens another only if more bytes follow: ",," is two empty fields, while "Name,Price, " has a
// third field made of one blank.
INSTANTIATE_TEST_SUITE_P(
    WithoutQuotes, CountHeaderColumns,
    ::testing::Values(HeaderCase{"Name,Ticker,Price,Yield", 4},
                      // A comma that is the line's last byte opens no column.
                      HeaderCase{"Name,Ticker,Price,Yield,", 4}, HeaderCase{"Name,,Price", 3},
                      HeaderCase{"Name", 1}, HeaderCase{"", 1}, HeaderCase{",", 1},
                      HeaderCase{",,", 2}, HeaderCase{",,,", 3},
                      // Blanks behind the last comma: that comma is not the last byte.
                      HeaderCase{"Name,Price, ", 3}, HeaderCase{" , ", 2}, HeaderCase{"  ", 1},
                      HeaderCase{" ,", 1}, HeaderCase{"Name\t,Price", 2},
                      // A quote inside an unquoted name is a plain byte.
                      HeaderCase{"ab\"c,d", 2}));

// Commas between quotes do not separate, and the comma right behind a closing quote belongs to
// that field. So "a", is one column, and "a",, adds one empty column. In the last case the fields
// are ab, then x, then c.
INSTANTIATE_TEST_SUITE_P(
    WithQuotes, CountHeaderColumns,
    ::testing::Values(HeaderCase{"\"Fund, Inc\",Ticker,Price", 3}, HeaderCase{"\"Fund, Inc\"", 1},
                      HeaderCase{"\"a,b\",\"c,d\",", 2}, HeaderCase{"\"a\",", 1},
                      HeaderCase{"\"a\",,", 2},
                      // A quote that is never closed holds the rest of the line.
                      HeaderCase{"\"open, quote", 1},
                      // After a closing quote the next byte starts the next field.
                      HeaderCase{"\"ab\" x,c", 3}));

// --- Pass 1

struct CountFileCase {
  std::string description;
  std::string content;
  int columns;
};

// Prints the description instead of the content, which can be a whole price list.
void PrintTo(const CountFileCase& c, std::ostream* os) {
  *os << c.description;
}

class ScanColumnCount : public ::testing::TestWithParam<CountFileCase> {};

TEST_P(ScanColumnCount, CountsTheColumnsOfTheSecondLineAndClosesTheFile) {
  PassFiles files;
  files.fs.files[INPUT_PATH] = GetParam().content;

  EXPECT_EQ(scan_column_count(files.reader, "ZK.CSV"), GetParam().columns);
  // The reader's channel and the open file are checked separately, as either could be left behind
  // without the other.
  EXPECT_FALSE(testing::holds(files.channels, files.reader));
  EXPECT_EQ(files.fs.open_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScanColumnCount,
    ::testing::Values(
        CountFileCase{"fund prices", FUND_PRICES, 4},
        CountFileCase{"commas of the title", crlf_lines({"Title, with, commas", "Code"}), 1},
        CountFileCase{"header with a trailing comma", crlf_lines({"T", "Name,Ticker,Price,"}), 3},
        CountFileCase{"quoted header holding a comma",
                      crlf_lines({"T", "\"Fund, Inc\",Price", "\"Alpha, Ltd\",1"}), 2},
        CountFileCase{"empty header line", crlf_lines({"T", "", "x"}), 1},
        CountFileCase{"header without a line end", "T\r\nCode,Value", 2},
        // The rest of the file is not read: a line that would fail a field does not matter.
        CountFileCase{"junk after the header", crlf_lines({"T", "A,B"}) + "   ", 2}));

// A file that ends before its second line fails instead of giving a count of zero. With only a
// title, the title is read and the failure comes from the read of the header.
TEST(ScanColumnCountFailure, NeedsATitleAndAHeaderLine) {
  for (const char* content : {"", "Only a title\r\n", "Only a title"}) {
    PassFiles files;
    files.fs.files[INPUT_PATH] = content;
    EXPECT_EQ(failure_of([&] { scan_column_count(files.reader, "ZK.CSV"); }), run::INPUT_PAST_END)
        << '"' << content << '"';
  }
}

TEST(ScanColumnCountFailure, MissingInputIsNotFound) {
  PassFiles files;
  // No file was stored, so the failure comes from opening it.
  EXPECT_EQ(failure_of([&] { scan_column_count(files.reader, "ZK.CSV"); }), run::FILE_NOT_FOUND);
}

// --- The layout tables

TEST(MakeLayout, MakesOneZeroWidthPerColumn) {
  const Layout layout = make_layout(4);
  EXPECT_EQ(layout.column_count, 4);
  EXPECT_EQ(layout.widths, std::vector<int>(4, 0));
}

TEST(MakeLayout, TakesUpTo16382Columns) {
  // MAX_COLUMN_COUNT itself is 16383 and is already refused; one less is the largest count that
  // works.
  const Layout layout = make_layout(MAX_COLUMN_COUNT - 1);
  EXPECT_EQ(layout.column_count, 16382);
  EXPECT_EQ(layout.widths, std::vector<int>(16382, 0));
}

TEST(MakeLayout, FailsWith16383Columns) {
  EXPECT_EQ(failure_of([] { make_layout(16383); }), run::SUBSCRIPT_OUT_OF_RANGE);
  EXPECT_EQ(failure_of([] { make_layout(20000); }), run::SUBSCRIPT_OUT_OF_RANGE);
}

// Pass 1 has no limit of its own at this size. It returns 16383, and the refusal comes from
// make_layout, so a caller must expect the failure there.
TEST(MakeLayout, AHeaderOf16383ColumnsIsCountedAndRefused) {
  std::string header = "a";
  // Starts at 1 because the first name is already in the header: 16382 more make 16383.
  for (int i = 1; i < 16383; ++i) header += ",a";
  PassFiles files;
  files.fs.files[INPUT_PATH] = crlf_lines({"T", header});

  const int columns = scan_column_count(files.reader, "ZK.CSV");

  EXPECT_EQ(columns, 16383);
  EXPECT_EQ(failure_of([&] { make_layout(columns); }), run::SUBSCRIPT_OUT_OF_RANGE);
}

// --- Pass 2

// Passes 1 and 2 over a file, as the run makes them.
Layout measure(PassFiles& files, const std::string& content) {
  files.fs.files[INPUT_PATH] = content;
  // The count from pass 1 sizes the table and tells pass 2 how many fields make a record. The same
  // reader then opens the file a second time.
  Layout layout = make_layout(scan_column_count(files.reader, "ZK.CSV"));
  scan_column_widths(files.reader, "ZK.CSV", layout);
  return layout;
}

struct WidthCase {
  std::string description;
  std::string content;
  // One entry per column: the length of its longest field in bytes, header names included, plus
  // one.
  std::vector<int> widths;
};

void PrintTo(const WidthCase& c, std::ostream* os) {
  *os << c.description;
}

class ScanColumnWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ScanColumnWidths, KeepsTheLongestFieldOfEveryColumnPlusOne) {
  PassFiles files;
  const Layout layout = measure(files, GetParam().content);

  EXPECT_EQ(layout.widths, GetParam().widths);
  EXPECT_FALSE(testing::holds(files.channels, files.reader));
  EXPECT_EQ(files.fs.open_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScanColumnWidths,
    ::testing::Values(
        WidthCase{"names and prices",
                  crlf_lines({"T", "Name,Price", "Alpha Fund,12.5", "Beta,7"}),
                  {11, 6}},
        WidthCase{"fund prices", FUND_PRICES, {58, 7, 6, 6}},
        WidthCase{"empty and one-byte columns", crlf_lines({"T", "A,,C", "x,,1"}), {2, 1, 2}},
        WidthCase{"empty lines among and after the data",
                  crlf_lines({"T", "Name,Price", "", "Alpha Fund,12.5", "", "", "Beta,7", ""}),
                  {11, 6}},
        // The blank record is the empty field in front of the comma; the rest of the line is
        // the next record.
        WidthCase{"a line beginning with a comma",
                  crlf_lines({"T", "Code,Value", ",ABCDEFGHIJ,12345678"}),
                  {11, 9}},
        WidthCase{"fields taken from the next line",
                  crlf_lines({"T", "A,B,C", "1,22", "333,4444,55555,666666"}),
                  {5, 6, 7}},
        WidthCase{"title and header only", crlf_lines({"T", "Code,Value"}), {5, 6}},
        WidthCase{"header without a line end", "T\r\nCode,Value", {5, 6}},
        // The empty first name makes the header a blank record: its other names are the first
        // fields of the next record.
        WidthCase{"header beginning with a comma", crlf_lines({"T", ",AB,CDE", "1234"}), {3, 4, 5}},
        WidthCase{"quoted header holding a comma",
                  crlf_lines({"T", "\"Fund, Inc\",Price", "Alpha,1"}),
                  {10, 6}},
        WidthCase{"quoted fields holding commas",
                  crlf_lines({"T", "\"Fund, Inc\",Price", "\"Alpha, Beta and Co\",1"}),
                  {19, 6}},
        // Bytes above 127 are measured as one byte each.
        WidthCase{"bytes above 127", crlf_lines({"T", "N", "\xC3\xA9\xC3\xA9"}), {5}}));

// The title holds commas, so this also shows that it is read as a line and not split into fields.
TEST(ScanColumnWidthsTitle, KeepsTheTitleLineWhole) {
  PassFiles files;
  EXPECT_EQ(measure(files, FUND_PRICES).title, "Fund prices, sample list, end of year");
}

TEST(ScanColumnWidthsTrailingCommas, MeasureAsWithoutThem) {
  // Gamma's line ends in two commas: the first leaves an empty yield and the second is the
  // trailing one. Beta has an empty price in the middle, which must still hold its place.
  const std::string with_commas = crlf_lines({
      "Fund prices, sample list, end of year",
      "Name,Ticker,Price,Yield,",
      "Alpha Global Equity Fund,AGEF,25.10,1.2,",
      "Beta Short Term Bond Index Fund,BSTB,,3.4,",
      "Gamma Total Market Fund with a Very Long Descriptive Name,GTMF,101.5,,",
      "Delta\xAE Index Fund,DIF,9.87,0.5,",
  });
  // Each list gets its own files and reader, so the two measurements cannot affect each other.
  PassFiles plain_files;
  PassFiles comma_files;

  const Layout plain = measure(plain_files, FUND_PRICES);
  const Layout commas = measure(comma_files, with_commas);

  EXPECT_EQ(commas.column_count, 4);
  EXPECT_EQ(commas.widths, plain.widths);
}

// Pass 2 may end only between records. With two columns, the lone 3 is the first field of a record
// whose second never comes, so the pass fails rather than keeping half a record.
TEST(ScanColumnWidthsFailure, EndsWhereARecordCannotBeCompleted) {
  struct Case {
    const char* description;
    std::string content;
  };
  const Case cases[] = {
      {"a record cut short at the end", crlf_lines({"T", "A,B", "1,2", "3"})},
      // Blanks behind the last line end are more data, but no field.
      {"blanks behind the last line end", crlf_lines({"T", "A,B", "1,2"}) + "   "},
  };
  for (const Case& c : cases) {
    PassFiles files;
    files.fs.files[INPUT_PATH] = c.content;
    // The layout is made directly with the two columns of the header, outside failure_of, so the
    // failure caught can only come from pass 2. Each case needs a new one because the pass writes
    // into it.
    Layout layout = make_layout(2);
    EXPECT_EQ(failure_of([&] { scan_column_widths(files.reader, "ZK.CSV", layout); }),
              run::INPUT_PAST_END)
        << c.description;
  }
}

}  // namespace
}  // namespace de103::conversion
