#include "conversion/layout_scan.h"

#include <algorithm>
#include <new>

#include "textio/field_rules.h"
#include "textio/run_error.h"

namespace de103::conversion {
namespace {

// Counts the bytes of a field without keeping them: a header line's fields are never longer
// than the line, which has passed the reader's limit already.
struct CountingSink {
  bool put(char) { return true; }
};

}  // namespace

int count_header_columns(std::string_view header_line) {
  textio::TextSource source(header_line);
  CountingSink sink;
  int columns = 0;
  do {
    // A field that meets the line's end, even with nothing in it, is a column: in the file the
    // line end would end it.
    textio::gather_field(source, sink);
    ++columns;
  } while (!source.at_end());
  return columns;
}

int scan_column_count(textio::SequentialReader& reader, std::string_view input_name) {
  reader.open(input_name);
  reader.read_line();
  const int columns = count_header_columns(reader.read_line());
  reader.close();
  return columns;
}

Layout make_layout(int column_count, const textio::CallSite& where) {
  if (column_count >= MAX_COLUMN_COUNT) textio::fail_run(textio::SUBSCRIPT_OUT_OF_RANGE, where);
  Layout layout;
  layout.column_count = column_count;
  try {
    layout.widths.assign(column_count, 0);
    layout.headers.resize(column_count);
  } catch (const std::bad_alloc&) {
    textio::fail_run(textio::OUT_OF_MEMORY, where);
  }
  return layout;
}

void scan_column_widths(textio::SequentialReader& reader, std::string_view input_name,
                        Layout& layout) {
  reader.open(input_name);
  layout.title = reader.read_line();
  // The fields come a block's worth at a time; the record rules are applied to them one by one,
  // just as they are read.
  std::string_view fields[FIELDS_PER_READ];
  int* const widths = layout.widths.data();
  const int column_count = layout.column_count;
  int column = 0;
  for (;;) {
    std::size_t count = reader.read_fields(fields, FIELDS_PER_READ);
    if (count == 0) {
      fields[0] = reader.read_field();
      count = 1;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view field = fields[i];
      // A record whose first field is empty is blank: nothing of it is measured.
      if (column != 0 || !field.empty()) {
        widths[column] = std::max(widths[column], static_cast<int>(field.size()) + 1);
        if (++column < column_count) continue;
      }
      column = 0;
      // Behind a field that is not the last of the call, the input goes on.
      if (i + 1 == count && reader.at_end()) {
        reader.close();
        return;
      }
    }
  }
}

}  // namespace de103::conversion
