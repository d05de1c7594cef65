// The row layout writes the same bytes through every writer: a span into the writer's block, the
// writer's ordinary operations, and a span into memory of one's own; and it writes no more than
// it tells beforehand. The row counter counts a part's rows at once as it counts them one by one.
#include "conversion/row_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_support.h"

namespace de103::conversion {
namespace {

using datafile::ColumnWriter;
using test_support::PassFiles;

// The layout of the fund price list as pass 3 completes it.
Layout fund_layout() {
  Layout layout = make_layout(4);
  layout.widths = {NAME_COLUMN_WIDTH, 7, 6, 6};
  layout.headers = {"Name", "Ticker", "Price", "Yield"};
  return layout;
}

// A record's fields as the reader gives them, each with the writer's read-ahead behind it. The
// fields view its own texts: it stays where it is made.
struct Record {
  Record(const Record&) = delete;
  explicit Record(const std::vector<std::string>& values) {
    for (const std::string& value : values) {
      padded.push_back(value + std::string(ColumnWriter::READ_AHEAD, 'r'));
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      fields.emplace_back(padded[i].data(), values[i].size());
    }
  }
  std::vector<std::string> padded;
  std::vector<std::string_view> fields;
};

const Record FUND_RECORDS[] = {
    Record({"Alpha Global Equity Fund", "AGEF", "25.10", "1.2"}),
    Record({"Beta Short Term Bond Index Fund", "BSTB", "", "3.4"}),
    Record({"Gamma Total Market Fund with a Very Long Descriptive Name", "GTMF", "101.5", ""}),
    Record({"", "X", "1", "2"}),  // blank
};

// The header row, a row per record and the header row again, through `out`.
template <class Out>
void put_report_rows(const RowLayout& layout, Out& out) {
  layout.put_header_row(out);
  for (const Record& record : FUND_RECORDS) {
    layout.put_lead_in(out);
    if (!record.fields[0].empty()) layout.put_cells(out, record.fields.data(), record.fields[0]);
  }
  layout.put_header_repeat(out);
}

const std::string HEADER_ROW = " Name                                    Ticker Price Yield";
const std::string REPORT_ROWS = HEADER_ROW +
                                "\r\n"
                                " Alpha Global Equity Fund  ............  AGEF   25.10 1.2\r\n"
                                " Beta Short Term Bond Index Fund  .....  BSTB   --    3.4\r\n"
                                " Gamma Total Market Fund with a\r\n"
                                " Very Long Descriptive Name  .........   GTMF   101.5 --\r\n"
                                " \r\n"
                                "\r\n" +
                                HEADER_ROW;

TEST(RowLayout, WritesTheSameRowsThroughEveryWriter) {
  const Layout layout = fund_layout();
  const RowLayout rows(layout, true);

  std::string memory(4096, '\0');
  ColumnWriter::Span span = ColumnWriter::Span::into(memory.data(), 0);
  put_report_rows(rows, span);
  memory.resize(static_cast<std::size_t>(span.end() - memory.data()));
  EXPECT_EQ(memory, REPORT_ROWS);

  for (const bool ordinary : {false, true}) {
    SCOPED_TRACE(ordinary ? "the writer's ordinary operations" : "a span into the block");
    PassFiles files;
    files.writer.create("ZK.TXT");
    if (ordinary) {
      ColumnWriter::At at(files.writer, run::CallSite::current());
      put_report_rows(rows, at);
    } else {
      ColumnWriter::Span block;
      ASSERT_TRUE(files.writer.begin_span(4096, block));
      put_report_rows(rows, block);
      files.writer.end_span(block);
    }
    EXPECT_EQ(files.writer.column(), span.column());
    files.writer.close();
    EXPECT_EQ(files.fs.files.at("C:\\ZK.TXT"), REPORT_ROWS);
  }
}

TEST(RowLayout, ALeadInStartsTheRowOnALineOfItsOwnWhereverTheWriterStands) {
  const Layout layout = fund_layout();
  const RowLayout rows(layout, true);
  struct Case {
    std::uint8_t column;
    std::string bytes;
  };
  for (const Case& c : {Case{0, " "}, Case{1, ""}, Case{2, "\r\n "}, Case{254, "\r\n "}}) {
    std::string memory(64, '\0');
    ColumnWriter::Span span = ColumnWriter::Span::into(memory.data(), c.column);
    rows.put_lead_in(span);
    memory.resize(static_cast<std::size_t>(span.end() - memory.data()));
    EXPECT_EQ(memory, c.bytes) << "from counter " << int{c.column};
    EXPECT_EQ(span.column(), rows.lead_in_end());
    EXPECT_LE(memory.size(), rows.lead_in_bytes());
  }
}

TEST(RowLayout, WritesNoMoreThanItTellsBeforehand) {
  Layout layout = fund_layout();
  layout.headers[2] = std::string(300, 'P');  // a header row of more than one line
  for (const bool name_column : {true, false}) {
    const RowLayout rows(layout, name_column);
    for (const std::uint8_t from : {0, 1, 2, 200}) {
      std::string memory(8192, '\0');
      ColumnWriter::Span span = ColumnWriter::Span::into(memory.data(), from);
      rows.put_header_row(span);
      EXPECT_LE(static_cast<std::size_t>(span.end() - memory.data()), rows.header_row_bytes());
      char* const repeat = span.end();
      rows.put_header_repeat(span);
      EXPECT_LE(static_cast<std::size_t>(span.end() - repeat), rows.header_repeat_bytes());
      for (const Record& record : FUND_RECORDS) {
        if (record.fields[0].empty()) continue;
        char* const row = span.end();
        rows.put_lead_in(span);
        rows.put_cells(span, record.fields.data(), record.fields[0]);
        EXPECT_LE(static_cast<std::size_t>(span.end() - row), rows.row_bytes(record.fields.data()))
            << record.fields[0] << ", name column " << name_column;
      }
    }
  }
}

TEST(RowCounter, CountsRowsAtOnceAsOneByOne) {
  for (int before = 0; before < 2 * ROWS_PER_BLOCK; ++before) {
    RowCounter start;
    for (int i = 0; i < before; ++i) start.count_row();
    // The header row comes again behind the row that rows_to_header() tells.
    RowCounter single = start;
    std::size_t rows = 1;
    while (!single.count_row()) ++rows;
    EXPECT_EQ(rows, start.rows_to_header()) << before << " rows before";
    for (std::size_t count = 0; count < 3 * ROWS_PER_BLOCK; ++count) {
      RowCounter one_by_one = start;
      for (std::size_t i = 0; i < count; ++i) one_by_one.count_row();
      RowCounter at_once = start;
      at_once.count_rows(count);
      EXPECT_EQ(at_once.rows_to_header(), one_by_one.rows_to_header())
          << before << " rows before, " << count << " counted";
    }
  }
}

}  // namespace
}  // namespace de103::conversion
