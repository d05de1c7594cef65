#pragma once

#include <cstdint>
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
  // Reads one record (`record_`); false for a blank record (its first field empty).
  bool read_record(int column_count);
  // Whether the input is at its end, behind the fields already taken.
  bool at_end() { return next_ == taken_ && reader_.at_end(); }
  // Copies the first `count` fields of the current record out of the reader, whose next read
  // may overwrite them.
  void keep_fields(int count);
  // The row of a record that is not blank, made as one run of the writer.
  void write_row(textio::ColumnWriter::Run& run, const Layout& layout, bool name_column);

  textio::SequentialReader& reader_;
  textio::ColumnWriter& writer_;
  // The fields taken from the reader at a time, and the next one to use.
  std::string_view taken_fields_[FIELDS_PER_READ];
  std::size_t taken_ = 0;
  std::size_t next_ = 0;
  // The current record: views into the reader's block, or into `kept_` for a record that a read
  // of the reader has cut in two. The buffers grow to the largest such record and are reused;
  // like the reader's texts, every field has TEXT_READ_AHEAD readable bytes behind it.
  std::vector<std::string_view> fields_;
  const std::string_view* record_ = nullptr;  // the current record's fields: taken or fields_
  std::vector<std::uint8_t> row_stops_;       // the counter value of each column's tab stop
  std::size_t header_row_bytes_ = 0;          // the header row's bytes, at most
  std::vector<char> kept_[2];
  int kept_in_ = 0;
  std::string cleaned_name_;
};

}  // namespace de103::conversion
