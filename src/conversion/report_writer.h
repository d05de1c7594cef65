#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/file_names.h"
#include "conversion/layout_scan.h"
#include "conversion/part_rows.h"
#include "conversion/row_maker.h"
#include "conversion/shared_parts.h"
#include "conversion/work_sharing.h"
#include "datafile/column_writer.h"
#include "datafile/sequential_reader.h"

namespace de103::conversion {

inline constexpr int ROWS_PER_BLOCK = 19;
inline constexpr std::string_view NAME_HEADER = "Name";

// Pass 3: reads the input once more and writes the report: the title block, the header row, one
// row per record at the tab stops, and the header row again after every 19 records. The rows
// are laid out on several threads at once as far as `sharing` allows; the report is the same.
class ReportWriter {
 public:
  ReportWriter(datafile::SequentialReader& reader, datafile::ColumnWriter& writer)
      : reader_(reader), writer_(writer) {}

  void write_report(const FileNames& names, Layout& layout, const WorkSharing& sharing = {});

 private:
  void write_header_row(const Layout& layout, const RowMaker& rows,
                        const run::CallSite& where = run::CallSite::current());
  // The rows of the records from the reader's offset, a record's start, read and written here:
  // to the end of the data (true), or to the first record end at a line start at or behind
  // `limit` (false).
  bool write_records(const Layout& layout, RowMaker& rows, std::uint64_t limit);
  // Writes the rows of the parts laid out on other threads, in order, and reads here each part
  // that does not hold; false when the rows cannot be shared, and none was written.
  bool write_shared_rows(const Layout& layout, RowMaker& rows, bool name_column,
                         const WorkSharing& sharing);
  // The header row's tab_to's and names, into a span.
  static void put_header_row(datafile::ColumnWriter::Span& span, const Layout& layout,
                             const RowMaker& rows);
  void write_part(const PartRows& part);
  // Lays out repeat_.
  void lay_out_repeat(const Layout& layout, const RowMaker& rows);

  datafile::SequentialReader& reader_;
  datafile::ColumnWriter& writer_;
  std::size_t header_row_bytes_ = 0;  // the header row's bytes, at most
  int row_counter_ = 1;
  // The two line ends and the header row written behind every ROWS_PER_BLOCK-th row, as the
  // writer lays them out, and its counter behind them.
  std::string repeat_;
  std::uint8_t repeat_column_ = 0;
};

}  // namespace de103::conversion
