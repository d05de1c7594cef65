#pragma once

#include <string>
#include <vector>

#include "conversion/file_names.h"
#include "conversion/layout_scan.h"
#include "textio/column_writer.h"
#include "textio/sequential_reader.h"

namespace de103::conversion {

inline constexpr int FIRST_TAB_STOP = 2;
inline constexpr int ROWS_PER_BLOCK = 19;
inline constexpr std::string_view EMPTY_FIELD_MARK = "--";
inline constexpr std::string_view NAME_HEADER = "Name";

// Pass 3: reads the input once more and writes the report: the title block, the header row, one
// row per record at the tab stops, and the header row again after every 19 records.
class ReportWriter {
 public:
  ReportWriter(textio::SequentialReader& reader, textio::ColumnWriter& writer)
      : reader_(reader), writer_(writer) {}

  void write_report(const FileNames& names, Layout& layout);

 private:
  void write_header_row(const Layout& layout);
  // Reads one record into `record_`; false for a blank record (its first field empty).
  bool read_record(int column_count);
  std::string_view field(int index) const;

  textio::SequentialReader& reader_;
  textio::ColumnWriter& writer_;
  // The current record's fields, end to end, and where each one ends; both grow to the
  // largest record and are then reused.
  std::vector<char> record_;
  std::vector<std::size_t> field_ends_;
  std::string cleaned_name_;
};

}  // namespace de103::conversion
