// Passes 2 and 3 take a block's fields many at a time and write each row as one span of the
// writer, keeping a record's fields where the reader has them. This test holds the report they
// make to the report that the passes' steps make one field and one operation at a time, over the
// byte rules applied to the whole file, on random files of several blocks whose records and odd
// fields (quoted, blank-led, LF-joined, with NULs and control bytes) fall across the boundaries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/conversion_support.h"
#include "conversion/layout_scan.h"
#include "conversion/name_column.h"
#include "conversion/report_writer.h"
#include "datafile/block_size.h"
#include "datafile/field_rules.h"
#include "support/lcg.h"

namespace de103::conversion {
namespace {

using test_support::PassFiles;
using test_support::ZK_NAMES;

std::string random_file(testing::Lcg& random, int columns, bool name_column) {
  static const char* const ODD[] = {"\"a, b\"", " x",   "y ",       "\t1",       "\"q\" z",
                                    "p\nq",     "n\0m", "\x01\x02", "\xE9t\xAE", "\"open\r\nline\"",
                                    ""};
  std::string text = "TITLE, of the file\r\n";
  for (int i = 0; i < columns; ++i) {
    if (i) text += ',';
    text += i == 0 && name_column ? "Name" : "C" + std::to_string(i);
  }
  text += "\r\n";
  const std::size_t size = (1 + random.below(3)) * datafile::FILE_BLOCK_SIZE + random.below(5000);
  while (text.size() < size) {
    if (random.below(40) == 0) text += "\r\n";  // a blank record
    for (int i = 0; i < columns; ++i) {
      if (i) text += ',';
      if (random.below(12) == 0) {
        text += std::string(ODD[random.below(std::size(ODD))], 0, 20);
        if (text.back() == '\0') text.pop_back();
        continue;
      }
      const std::size_t length =
          i == 0 ? 1 + random.below(random.below(10) == 0 ? 120 : 50) : random.below(9);
      for (std::size_t k = 0; k < length; ++k) {
        text += k > 0 && k + 1 < length && random.below(5) == 0
                    ? ' '
                    : static_cast<char>('A' + random.below(26));
      }
    }
    text += "\r\n";
  }
  return text;
}

// Passes 2 and 3 as their steps say, one field and one writer operation at a time, over the
// byte rules applied to the whole file; nothing when a read would fail.
std::optional<std::string> report_by_the_steps(const std::string& file, int columns) {
  const auto read_field = [](datafile::TextSource& source, std::string& value) {
    struct Sink {
      std::string text;
      bool put(char c) {
        text += c;
        return text.size() < datafile::GATHER_LIMIT;
      }
    } sink;
    if (datafile::gather_field(source, sink) != datafile::Gathered::complete) return false;
    value = datafile::field_value(sink.text);
    return true;
  };
  const auto skip_line = [](datafile::TextSource& source) {
    struct Drop {
      bool put(char) { return true; }
    } drop;
    datafile::gather_line(source, drop);
  };
  Layout layout = make_layout(columns);
  datafile::TextSource pass2(file);
  skip_line(pass2);
  std::string value;
  do {
    for (int i = 0; i < columns; ++i) {
      if (!read_field(pass2, value)) return std::nullopt;
      if (i == 0 && value.empty()) break;
      layout.widths[i] = std::max(layout.widths[i], static_cast<int>(value.size()) + 1);
    }
  } while (!pass2.at_end());

  PassFiles files;
  files.writer.create("ZK.TXT");
  datafile::TextSource pass3(file);
  skip_line(pass3);
  for (std::string& header : layout.headers) {
    if (!read_field(pass3, header)) return std::nullopt;
  }
  const bool name_column = layout.headers[0] == "Name";
  if (name_column) layout.widths[0] = NAME_COLUMN_WIDTH;
  const auto header_row = [&] {
    for (int i = 0, stop = 2; i < columns; stop += layout.widths[i++]) {
      files.writer.tab_to(stop);
      files.writer.write_text(layout.headers[i]);
    }
  };
  files.writer.end_line();
  files.writer.write_text(" ");
  files.writer.write_text("TITLE, of the file");
  files.writer.end_line();
  files.writer.end_line();
  header_row();
  std::vector<std::string> record(columns);
  std::string cleaned;
  int counter = 1;
  do {
    for (int i = 0; i < columns; ++i) {
      if (!read_field(pass3, record[i])) return std::nullopt;
      if (i == 0 && record[0].empty()) break;
    }
    for (int i = 0, stop = 2; i < columns; stop += layout.widths[i++]) {
      files.writer.tab_to(stop);
      if (record[0].empty()) break;
      if (i == 0 && name_column) {
        clean_name(record[0], cleaned);
        write_name_cell(files.writer, cleaned);
      } else {
        files.writer.write_text(record[i].empty() ? "--" : record[i]);
      }
    }
    if (++counter > 19) {
      files.writer.end_line();
      files.writer.end_line();
      header_row();
      counter = 1;
    }
  } while (!pass3.at_end());
  files.writer.close();
  return files.fs.files.at("C:\\ZK.TXT");
}

TEST(ReportAcrossBlocks, ManyFieldsAtOnceWriteTheReportOfTheSteps) {
  testing::Lcg random(11);
  int compared = 0;
  for (int round = 0; round < 100; ++round) {
    const int columns = 1 + static_cast<int>(random.below(round % 4 == 0 ? 70 : 14));
    const std::string file = random_file(random, columns, round % 3 != 0);
    const std::optional<std::string> expected = report_by_the_steps(file, columns);
    if (!expected) continue;  // the file ends inside a record: the failure tests cover that
    PassFiles files;
    files.fs.files["C:\\ZK.CSV"] = file;
    Layout layout = make_layout(scan_column_count(files.reader, "ZK.CSV"));
    ASSERT_EQ(layout.column_count, columns);
    scan_column_widths(files.reader, "ZK.CSV", layout);
    ReportWriter(files.reader, files.writer).write_report(ZK_NAMES, layout);
    const std::string& report = files.fs.files.at("C:\\ZK.TXT");
    ASSERT_EQ(report.size(), expected->size()) << "round " << round;
    EXPECT_TRUE(report == *expected) << "round " << round;
    ++compared;
  }
  EXPECT_GT(compared, 25);
}

}  // namespace
}  // namespace de103::conversion
