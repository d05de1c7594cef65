#include "conversion/report_writer.h"

#include <cstring>

#include "conversion/name_column.h"

namespace de103::conversion {
void ReportWriter::write_report(const FileNames& names, Layout& layout) {
  reader_.open(names.input_name);
  writer_.create(names.output_name);

  reader_.read_line();  // the title, kept by the width scan already
  for (std::string& header : layout.headers) header = reader_.read_field();
  const bool name_column = layout.headers.front() == NAME_HEADER;
  if (name_column) layout.widths.front() = NAME_COLUMN_WIDTH;

  // A row's bytes, at most: every tab_to's line end and blanks, the Name cell's and the marks of
  // empty fields; the values come on top. The header row's, with its texts.
  // The counter value each column's tab_to aims at, too.
  std::size_t row_bound = NAME_CELL_EXTRA;
  header_row_bytes_ = 0;
  row_stops_.resize(layout.column_count);
  for (int column = 0, stop = FIRST_TAB_STOP; column < layout.column_count; ++column) {
    row_stops_[column] = textio::ColumnWriter::tab_stop(stop);
    row_bound += 2 + row_stops_[column] + EMPTY_FIELD_MARK.size();
    header_row_bytes_ += 2 + row_stops_[column] + layout.headers[column].size();
    stop += layout.widths[column];
  }

  writer_.end_line();
  writer_.write_text(" ");
  writer_.write_text(layout.title);
  writer_.end_line();
  writer_.end_line();
  write_header_row(layout);
  fields_.resize(layout.column_count);

  int row_counter = 1;
  do {
    const bool blank = !read_record(layout.column_count);
    std::size_t values = 0;
    if (!blank) {
      for (int column = 0; column < layout.column_count; ++column) {
        values += record_[column].size();
      }
    }
    if (blank) {
      writer_.tab_to(FIRST_TAB_STOP);
    } else if (textio::ColumnWriter::Run run; writer_.begin_run(row_bound + values, run)) {
      write_row(run, layout, name_column);
      writer_.end_run(run);
    } else {
      int stop = FIRST_TAB_STOP;
      for (int column = 0; column < layout.column_count; ++column) {
        writer_.tab_to(stop);
        if (column == 0 && name_column) {
          std::string_view name = record_[0];
          if (needs_cleaning(name)) {
            clean_name(name, cleaned_name_);
            name = cleaned_name_;
          }
          write_name_cell(writer_, name);
        } else {
          const std::string_view value = record_[column];
          writer_.write_text(value.empty() ? EMPTY_FIELD_MARK : value);
        }
        stop += layout.widths[column];
      }
    }
    if (++row_counter > ROWS_PER_BLOCK) {
      writer_.end_line();
      writer_.end_line();
      write_header_row(layout);
      row_counter = 1;
    }
  } while (!at_end());

  reader_.close();
  writer_.close();
}

void ReportWriter::write_row(textio::ColumnWriter::Run& run, const Layout& layout,
                             bool name_column) {
  const std::uint8_t* const stops = row_stops_.data();
  int column = 0;
  if (name_column) {
    run.reach(stops[0]);
    std::string_view name = record_[0];
    if (needs_cleaning(name)) {
      clean_name(name, cleaned_name_);
      name = cleaned_name_;
    }
    put_name_cell(run, name);
    column = 1;
  }
  // The texts of the fields, and the mark, have the writer's read-ahead behind them.
  static_assert(textio::TEXT_READ_AHEAD >= textio::ColumnWriter::READ_AHEAD);
  static constexpr char PADDED_MARK[textio::ColumnWriter::READ_AHEAD] = {'-', '-'};
  static_assert(EMPTY_FIELD_MARK == std::string_view(PADDED_MARK, 2));
  for (; column < layout.column_count; ++column) {
    run.reach(stops[column]);
    const std::string_view value = record_[column];
    run.write_readable_text(value.empty() ? std::string_view(PADDED_MARK, 2) : value);
  }
}

void ReportWriter::write_header_row(const Layout& layout) {
  // Like a record's row, as one run when it fits in the writer's block.
  if (textio::ColumnWriter::Run run; writer_.begin_run(header_row_bytes_, run)) {
    for (int column = 0; column < layout.column_count; ++column) {
      run.reach(row_stops_[column]);
      run.write_text(layout.headers[column]);
    }
    writer_.end_run(run);
    return;
  }
  int stop = FIRST_TAB_STOP;
  for (int column = 0; column < layout.column_count; ++column) {
    writer_.tab_to(stop);
    writer_.write_text(layout.headers[column]);
    stop += layout.widths[column];
  }
}

bool ReportWriter::read_record(int column_count) {
  // A record whose fields the reader gave at once is used where they stand.
  if (taken_ - next_ >= static_cast<std::size_t>(column_count)) [[likely]] {
    record_ = taken_fields_ + next_;
    if (record_[0].empty()) {
      ++next_;
      return false;
    }
    next_ += column_count;
    return true;
  }
  record_ = fields_.data();
  for (int column = 0; column < column_count; ++column) {
    if (next_ == taken_) {
      if (column > 0) keep_fields(column);
      taken_ = reader_.read_fields(taken_fields_, FIELDS_PER_READ);
      if (taken_ == 0) {
        taken_fields_[0] = reader_.read_field();
        taken_ = 1;
      }
      next_ = 0;
    }
    const std::string_view value = taken_fields_[next_++];
    if (column == 0 && value.empty()) return false;
    fields_[column] = value;
  }
  return true;
}

void ReportWriter::keep_fields(int count) {
  // Into the buffer not in use, since the fields may stand in the other one already.
  std::vector<char>& kept = kept_[kept_in_ ^= 1];
  std::size_t size = 0;
  for (int i = 0; i < count; ++i) size += fields_[i].size();
  if (kept.size() < size + textio::TEXT_READ_AHEAD) kept.resize(2 * size + textio::TEXT_READ_AHEAD);
  char* out = kept.data();
  for (int i = 0; i < count; ++i) {
    std::memcpy(out, fields_[i].data(), fields_[i].size());
    fields_[i] = std::string_view(out, fields_[i].size());
    out += fields_[i].size();
  }
}

}  // namespace de103::conversion
