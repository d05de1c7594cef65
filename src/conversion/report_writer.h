#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/file_names.h"
#include "conversion/layout_scan.h"
#include "conversion/part_rows.h"
#include "conversion/row_layout.h"
#include "conversion/row_maker.h"
#include "conversion/work_sharing.h"
#include "datafile/column_writer.h"
#include "datafile/sequential_reader.h"

namespace de103::conversion {

inline constexpr std::string_view NAME_HEADER = "Name";

// Pass 3: reads the input once more and writes the report: the title block, the header row, one
// row per record at the tab stops, and the header row again after every 19 records. The rows
// are laid out on several threads at once as far as `sharing` allows; the report is the same.
class ReportWriter {
 public:
  ReportWriter(datafile::SequentialReader& reader, datafile::ColumnWriter& writer)
      : reader_(reader), writer_(writer) {}

  // A CSV file (`form`) with no record behind its header fails with "Input past end of file"
  // once the header row is written, as the provider's file does.
  void write_report(const FileNames& names, Layout& layout, const WorkSharing& sharing = {},
                    const InputForm& form = {});

  // As RowMaker::put_rows hands over each row read here: writes it, and the header row again
  // behind every ROWS_PER_BLOCK-th row, through spans that measure as `Measure`, the writer's
  // own measure.
  template <datafile::TextMeasure Measure = datafile::TextMeasure::bytes, class Cells>
  [[gnu::always_inline]] inline void put_row(std::size_t bytes, Cells&& cells);

 private:
  // Writes the rows of the parts laid out on other threads, in order, and reads here each part
  // that does not hold; false when the rows cannot be shared, and none was written.
  bool write_shared_rows(const Layout& layout, RowMaker& rows, const WorkSharing& sharing,
                         bool csv);
  // Writes the rows that a part's thread laid out, with the lead-ins and header rows that come
  // of the rows in front.
  void write_part(const PartRows& part);
  // Lays out repeat_, measured as `Measure`.
  template <datafile::TextMeasure Measure>
  void lay_out_header_repeat();

  datafile::SequentialReader& reader_;
  datafile::ColumnWriter& writer_;
  std::optional<RowLayout> row_layout_;
  RowCounter row_counter_;
  // The header row again, laid out as the writer writes it behind every ROWS_PER_BLOCK-th row,
  // and the writer's counter behind it: for the rows of the parts.
  std::string repeat_;
  std::uint8_t repeat_column_ = 0;
  bool wrote_row_ = false;
};

}  // namespace de103::conversion
