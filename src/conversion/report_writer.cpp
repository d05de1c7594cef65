#include "conversion/report_writer.h"

#include <cstdint>
#include <cstring>

#include "conversion/name_column.h"

namespace de103::conversion {
namespace {

// Fields are mostly short: up to 16 bytes they are copied as two overlapping words, without a
// library call.
void copy_bytes(std::string_view text, char* out) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n > 16) {
    std::memcpy(out, p, n);
  } else if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + n - 4, &tail, 4);
  } else if (n > 0) {
    out[0] = p[0];
    out[n / 2] = p[n / 2];
    out[n - 1] = p[n - 1];
  }
}

}  // namespace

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
    copy_bytes(value, record_.data() + size);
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
