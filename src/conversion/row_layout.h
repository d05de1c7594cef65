#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/layout_scan.h"
#include "conversion/name_column.h"
#include "datafile/column_writer.h"

namespace de103::conversion {

inline constexpr int FIRST_TAB_STOP = 2;
inline constexpr std::string_view EMPTY_FIELD_MARK = "--";
inline constexpr int ROWS_PER_BLOCK = 19;

// The rows of the report, worked out once per run from the layout as pass 3 completed it (the
// header names read and the widths final): in every row, header rows included, each column's
// cell at the column's tab stop; a record's values as they are, "--" for an empty one, and the
// Name cell by the Name column's rules.
//
// The rows are written through any writer that offers the operations of a ColumnWriter::Span
// (reach, write_text, write_printable_text, write_readable_text, write_short_cells, end_line):
// a Span into the writer's block or into memory of one's own, or the writer's ordinary
// operations (ColumnWriter::At), which all write the same bytes. Every row begins with its
// lead-in, the tab_to of the first tab stop, which starts a new line behind the row in front; a
// blank record's row is its lead-in alone.
class RowLayout {
 public:
  // Throws std::bad_alloc when there is no memory for its table.
  RowLayout(const Layout& layout, bool name_column);

  int column_count() const { return column_count_; }
  bool name_column() const { return name_column_; }

  template <class Out>
  void put_lead_in(Out& out) const {
    out.reach(stops_[0]);
  }
  // The writer's counter behind a lead-in, wherever the writer stood in front of it.
  std::uint8_t lead_in_end() const { return stops_[0]; }

  // The cells of a record's row, behind its lead-in, their bytes looked at with `Kernel`. Each
  // of the record's `fields` has ColumnWriter::READ_AHEAD readable bytes behind it; with a Name
  // column, `name` is the first one cleaned, with as many behind it. Measured in places (a
  // writer `out` that counts in places), the name is the first field as it is, and its cell is
  // measured in places too.
  template <datafile::ByteKernel Kernel = datafile::DefaultByteKernel,
            datafile::TextMeasure Measure = datafile::TextMeasure::bytes, class Out>
  [[gnu::always_inline]] void put_cells(Out& out, const std::string_view* fields,
                                        std::string_view name) const {
    const auto put_value = [&out](std::string_view value) {
      out.template write_readable_text<Kernel>(value.empty() ? std::string_view(PADDED_MARK, 2)
                                                             : value);
    };
    int column = 0;
    if (name_column_) {
      if constexpr (Measure == datafile::TextMeasure::places) {
        put_name_cell_in_places<Kernel>(out, name);
      } else {
        put_name_cell<Kernel>(out, name);
      }
      column = 1;
    }
    // Read once: the bytes written might, for all the compiler knows, change the table.
    const std::uint8_t* const stops = stops_.data();
    const int column_count = column_count_;
    // The short cells in one go, each other one by itself. (The first one's stop is where the
    // lead-in leaves the counter.)
    for (;;) {
      column =
          out.template write_short_cells<Kernel>(stops, fields, column, column_count, PADDED_MARK);
      if (column == column_count) break;
      out.reach(stops[column]);
      put_value(fields[column]);
      ++column;
    }
  }

  // The header row, its lead-in included.
  template <class Out>
  void put_header_row(Out& out) const {
    for (int column = 0; column < column_count_; ++column) {
      out.reach(stops_[column]);
      out.write_text(headers_[column]);
    }
  }
  // The header row again behind every ROWS_PER_BLOCK rows: the line end of the last of them, an
  // empty line and the header row.
  template <class Out>
  void put_header_repeat(Out& out) const {
    out.end_line();
    out.end_line();
    put_header_row(out);
  }

  // The bytes, at most, of what the operations above write: every tab_to's line end and blanks
  // counted in full.
  std::size_t lead_in_bytes() const { return 2 + stops_[0]; }
  std::size_t row_bytes(const std::string_view* fields) const {
    std::size_t values = 0;
    for (int column = 0; column < column_count_; ++column) values += fields[column].size();
    return row_bound_ + values;
  }
  std::size_t header_row_bytes() const { return header_row_bytes_; }
  std::size_t header_repeat_bytes() const { return 4 + header_row_bytes_; }

 private:
  // The mark, with the writer's read-ahead behind it.
  static constexpr char PADDED_MARK[datafile::ColumnWriter::READ_AHEAD] = {'-', '-'};
  static_assert(EMPTY_FIELD_MARK == std::string_view(PADDED_MARK, 2));

  const std::vector<std::string>& headers_;
  const int column_count_;
  const bool name_column_;
  std::vector<std::uint8_t> stops_;  // the counter value of each column's tab stop
  std::size_t row_bound_ = 0;        // row_bytes() without the values
  std::size_t header_row_bytes_ = 0;
};

// The row counter: 1 behind each header row, one more behind every record's row, blank or not;
// the header row comes again behind the row that brings it past ROWS_PER_BLOCK.
class RowCounter {
 public:
  // Counts a row; whether the header row comes again behind it.
  bool count_row() {
    if (++counter_ <= ROWS_PER_BLOCK) return false;
    counter_ = 1;
    return true;
  }
  // The rows from the next one on up to the one behind which the header row comes again.
  std::size_t rows_to_header() const {
    return static_cast<std::size_t>(ROWS_PER_BLOCK + 1 - counter_);
  }
  // Counts `rows` rows at once, as count_row() would one by one: for rows whose header rows are
  // put in where rows_to_header() tells.
  void count_rows(std::size_t rows) {
    counter_ =
        static_cast<int>((static_cast<std::size_t>(counter_ - 1) + rows) % ROWS_PER_BLOCK) + 1;
  }

 private:
  int counter_ = 1;
};

}  // namespace de103::conversion
