#include "conversion/layout_scan.h"

#include <algorithm>
#include <limits>
#include <new>

#include "conversion/segmented_read.h"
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

namespace {

enum class Measured { data_ended, limit_reached, abandoned };

// Measures records from the reader's offset, a record's start, until the data ends or, behind
// a record, the reader stands at or past `limit`. With `abandon_on`, gives up as soon as the
// run has a request waiting: the run's own thread then reads on alone and acts on it.
Measured measure_records(textio::SequentialReader& reader, int column_count, int* widths,
                         std::uint64_t limit, const textio::RunChecks* abandon_on) {
  // The fields come a block's worth at a time; the record rules are applied to them one by one,
  // just as they are read.
  std::string_view fields[FIELDS_PER_READ];
  int column = 0;
  for (;;) {
    if (abandon_on && abandon_on->pending()) return Measured::abandoned;
    // In the block that holds the limit the fields are taken one at a time, so that the
    // reading stops at the first record end there.
    std::size_t count = reader.block_end() <= limit ? reader.read_fields(fields, FIELDS_PER_READ)
                                                    : 0;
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
      if (i + 1 == count) {
        if (reader.at_end()) return Measured::data_ended;
        if (reader.offset() >= limit) return Measured::limit_reached;
      }
    }
  }
}

// Measures the records on several threads at once, when the file allows it; false when the
// reader must measure them alone, from where it stands.
bool measure_shared(textio::SequentialReader& reader, Layout& layout,
                    const WorkSharing& sharing) {
  SegmentedRead segments(reader, sharing);
  if (!segments.shared()) return false;
  const int column_count = layout.column_count;
  std::vector<std::vector<int>> widths;
  try {
    widths.assign(segments.size(), std::vector<int>(column_count, 0));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const textio::RunChecks* checks = reader.checks();
  segments.run([&](std::size_t index, SegmentedRead::Segment& segment) {
    const Measured measured = measure_records(segment.reader, column_count,
                                              widths[index].data(), segment.limit, checks);
    segment.finished = measured != Measured::abandoned;
    segment.data_ended = measured == Measured::data_ended;
    segment.stop = segment.reader.offset();
  });
  const std::size_t holding = segments.holding();
  if (holding == 0) return false;
  for (std::size_t k = 0; k < holding; ++k) {
    for (int column = 0; column < column_count; ++column) {
      layout.widths[column] = std::max(layout.widths[column], widths[k][column]);
    }
  }
  return true;
}

}  // namespace

void scan_column_widths(textio::SequentialReader& reader, std::string_view input_name,
                        Layout& layout, const WorkSharing& sharing) {
  reader.open(input_name);
  layout.title = reader.read_line();
  if (!measure_shared(reader, layout, sharing)) {
    measure_records(reader, layout.column_count, layout.widths.data(),
                    std::numeric_limits<std::uint64_t>::max(), nullptr);
  }
  reader.close();
}

}  // namespace de103::conversion
