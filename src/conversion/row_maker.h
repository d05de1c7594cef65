#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/layout_scan.h"
#include "datafile/column_writer.h"
#include "datafile/sequential_reader.h"

namespace de103::conversion {

inline constexpr int FIRST_TAB_STOP = 2;
inline constexpr std::string_view EMPTY_FIELD_MARK = "--";

// The rows of the report, one record at a time: reads a record from a reader and lays out its
// row, every value at its column's tab stop, the Name cell made by the Name column's rules.
class RowMaker {
 public:
  // For the layout as pass 3 completed it: the header names read and the widths final. Throws
  // std::bad_alloc when there is no memory for its tables.
  RowMaker(datafile::SequentialReader& reader, const Layout& layout, bool name_column);

  // Reads one record; false for a blank record (its first field empty). Fields are taken a
  // block's worth at a time, but in a block that reaches past `limit` one at a time, so that
  // there the reader stands right behind each record.
  bool read_record(std::uint64_t limit = UINT64_MAX);
  // Whether the input is at its end, behind the fields already taken.
  bool at_end() { return next_ == taken_ && reader_.at_end(); }
  // Whether the reader stands right behind the current record's last field.
  bool reader_behind_record() const { return next_ == taken_; }
  // Forgets the fields taken ahead: the reader has been moved to a record's start.
  void forget_taken() { next_ = taken_ = 0; }

  // The bytes of the current row at most: its tab_to's line ends and blanks, the Name cell's
  // and the marks', and its values.
  std::size_t row_bytes() const;
  // The row of the current record, not blank, made as one span.
  void write_row(datafile::ColumnWriter::Span& span);
  // The row by the writer's ordinary operations, for a row that does not fit in its block; a
  // failure of the writer is told at `where`.
  void write_row_slowly(datafile::ColumnWriter& writer, const run::CallSite& where);

  const std::vector<std::uint8_t>& stops() const { return row_stops_; }

 private:
  // Copies the fields of the current record from the last one kept up to `count` out of the
  // reader, whose next read may overwrite them; those kept before stay where they are, so that
  // each field is copied once (and again only when the buffer grows, by doubling).
  // No memory for them fails with "Out of memory" at `where`.
  void keep_fields(int count, const run::CallSite& where = run::CallSite::current());
  std::string_view cleaned_name();

  datafile::SequentialReader& reader_;
  const Layout& layout_;
  const bool name_column_;
  // The fields taken from the reader at a time (FIELDS_PER_READ, off the stack, which may be
  // small), and the next one to use.
  std::unique_ptr<std::string_view[]> taken_fields_;
  std::size_t taken_ = 0;
  std::size_t next_ = 0;
  // The current record: views into the reader's block, or into `kept_` for a record that a read
  // of the reader has cut in two. The buffer grows to the largest such record and is reused;
  // like the reader's texts, every field has TEXT_READ_AHEAD readable bytes behind it.
  std::vector<std::string_view> fields_;
  const std::string_view* record_ = nullptr;  // the current record's fields: taken or fields_
  std::vector<std::uint8_t> row_stops_;       // the counter value of each column's tab stop
  std::size_t row_bound_ = 0;                 // row_bytes() without the values
  std::vector<char> kept_;
  std::size_t kept_bytes_ = 0;  // of the current record's fields in kept_
  int kept_count_ = 0;          // the current record's fields in kept_: its first ones
  std::string cleaned_name_;
};

}  // namespace de103::conversion
