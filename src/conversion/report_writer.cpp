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

  writer_.end_line();
  writer_.write_text(" ");
  writer_.write_text(layout.title);
  writer_.end_line();
  writer_.end_line();
  write_header_row(layout);

  int row_counter = 1;
  do {
    const bool blank = !read_record(layout.column_count);
    int stop = FIRST_TAB_STOP;
    for (int column = 0; column < layout.column_count; ++column) {
      writer_.tab_to(stop);
      if (blank) break;
      if (column == 0 && name_column) {
        std::string_view name = field(0);
        if (needs_cleaning(name)) {
          clean_name(name, cleaned_name_);
          name = cleaned_name_;
        }
        write_name_cell(writer_, name);
      } else {
        const std::string_view value = field(column);
        writer_.write_text(value.empty() ? EMPTY_FIELD_MARK : value);
      }
      stop += layout.widths[column];
    }
    if (++row_counter > ROWS_PER_BLOCK) {
      writer_.end_line();
      writer_.end_line();
      write_header_row(layout);
      row_counter = 1;
    }
  } while (!reader_.at_end());

  reader_.close();
  writer_.close();
}

void ReportWriter::write_header_row(const Layout& layout) {
  int stop = FIRST_TAB_STOP;
  for (int column = 0; column < layout.column_count; ++column) {
    writer_.tab_to(stop);
    writer_.write_text(layout.headers[column]);
    stop += layout.widths[column];
  }
}

bool ReportWriter::read_record(int column_count) {
  field_ends_.resize(column_count);
  std::size_t size = 0;
  for (int column = 0; column < column_count; ++column) {
    const std::string_view value = reader_.read_field();
    if (column == 0 && value.empty()) return false;
    if (record_.size() - size < value.size()) record_.resize(2 * (size + value.size()));
    // Fields are mostly short: copied without a library call up to 16 bytes.
    char* out = record_.data() + size;
    if (value.size() <= 16 && record_.size() - size >= 16) {
      for (std::size_t i = 0; i < value.size(); ++i) out[i] = value[i];
    } else {
      std::memcpy(out, value.data(), value.size());
    }
    size += value.size();
    field_ends_[column] = size;
  }
  return true;
}

std::string_view ReportWriter::field(int index) const {
  const std::size_t begin = index == 0 ? 0 : field_ends_[index - 1];
  return std::string_view(record_.data() + begin, field_ends_[index] - begin);
}

}  // namespace de103::conversion
