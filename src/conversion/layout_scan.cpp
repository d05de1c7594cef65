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
  do {
    for (int column = 0; column < layout.column_count; ++column) {
      const std::string_view field = reader.read_field();
      if (column == 0 && field.empty()) break;  // a blank record: nothing of it is measured
      int& width = layout.widths[column];
      width = std::max(width, static_cast<int>(field.size()) + 1);
    }
  } while (!reader.at_end());
  reader.close();
}

}  // namespace de103::conversion
