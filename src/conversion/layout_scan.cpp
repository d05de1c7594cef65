#include "conversion/layout_scan.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "conversion/shared_parts.h"
#include "datafile/field_rules.h"
#include "datafile/text_places.h"
#include "platform/processors.h"
#include "run/run_error.h"

namespace de103::conversion {
namespace {

// Takes the bytes of a field and keeps none: only the fields' number counts, and a header line's
// fields are never longer than the line, which has passed the reader's limit already.
struct DiscardingSink {
  bool put(char) { return true; }
};

}  // namespace

int count_header_columns(std::string_view header_line) {
  datafile::TextSource source(header_line);
  DiscardingSink sink;
  int columns = 0;
  do {
    // A field that meets the line's end, even with nothing in it, is a column: in the file the
    // line end would end it.
    datafile::gather_field(source, sink);
    ++columns;
  } while (!source.at_end());
  return columns;
}

std::string_view read_title(datafile::SequentialReader& reader, const InputForm& form) {
  if (form.csv) reader.skip_byte_order_mark();
  if (form.title) return {};
  return form.csv ? reader.read_csv_line() : reader.read_line();
}

int scan_column_count(datafile::SequentialReader& reader, const datafile::InputName& input_name,
                      const InputForm& form, std::uint64_t* header_end) {
  reader.open(input_name);
  read_title(reader, form);
  // More columns than an int counts fail as too many for the tables all the same.
  const int columns =
      form.csv ? static_cast<int>(std::min<std::size_t>(reader.read_csv_header(), MAX_COLUMN_COUNT))
               : count_header_columns(reader.read_line());
  if (header_end) *header_end = reader.offset();
  reader.close();
  return columns;
}

Layout make_layout(int column_count, std::optional<std::uint64_t> header_end,
                   const run::CallSite& where) {
  if (column_count >= MAX_COLUMN_COUNT) {
    if (header_end && *header_end > 0) {
      run::fail_run_at(run::SUBSCRIPT_OUT_OF_RANGE, *header_end - 1, where);
    }
    run::fail_run(run::SUBSCRIPT_OUT_OF_RANGE, where);
  }
  Layout layout;
  layout.column_count = column_count;
  run::allocate_or_fail(run::OUT_OF_MEMORY, where, [&] {
    layout.widths.assign(column_count, 0);
    layout.headers.resize(column_count);
  });
  return layout;
}

namespace {

// A column's width while it is measured. Being narrower than an int, its stores cannot touch
// the measure's own counters, which can then stay in registers throughout a block's walk.
using MeasuredWidth = std::uint16_t;
static_assert(datafile::GATHER_LIMIT < std::numeric_limits<MeasuredWidth>::max());

// Measures records from the reader's offset, a record's start, until the data ends or the
// reader stands right behind a record at a line start at or behind `limit`. With `may_give_up`,
// gives up when no such record end comes within SharedParts::LINE_END_REACH behind the limit.
SharedParts::Reached measure_records(datafile::SequentialReader& reader, int column_count,
                                     MeasuredWidth* widths, std::uint64_t limit, bool may_give_up) {
  // The record rules, applied to the fields one by one as they are read.
  struct Measure {
    MeasuredWidth* widths;
    std::size_t column_count;
    std::size_t column = 0;
    void operator()(std::size_t, std::string_view field) {
      // A record whose first field is empty is blank: nothing of it is measured.
      if (column != 0 || !field.empty()) {
        const auto width = static_cast<MeasuredWidth>(field.size() + 1);
        widths[column] = std::max(widths[column], width);
        if (++column < column_count) return;
      }
      column = 0;
    }
  } measure{widths, static_cast<std::size_t>(column_count)};
  for (;;) {
    // The fields of the block come in one go; in a block that reaches past the limit they are
    // taken one at a time, so that the reading can stop at a record end there.
    const std::size_t count = reader.block_end() <= limit ? reader.read_fields_into(measure) : 0;
    if (count == 0) {
      if (may_give_up && SharedParts::out_of_reach(reader, limit)) {
        return SharedParts::Reached::given_up;
      }
      measure(0, reader.read_field());
    }
    // Behind a record's last field, the data may end, or the part.
    if (measure.column == 0) {
      if (reader.at_end()) return SharedParts::Reached::data_end;
      if (SharedParts::at_part_end(reader, limit)) return SharedParts::Reached::limit;
    }
  }
}

// measure_records for a CSV file: every record is measured, and each is a line of its own.
// `values` has room for csv_records_per_read records.
SharedParts::Reached measure_csv_records(datafile::SequentialReader& reader, int column_count,
                                         MeasuredWidth* widths, std::string_view* values,
                                         std::uint64_t limit, bool may_give_up) {
  const auto columns = static_cast<std::size_t>(column_count);
  const std::size_t capacity = csv_records_per_read(column_count);
  for (;;) {
    // The records of the block come many at a time; in a block that reaches past the limit
    // they are taken one at a time, so that the reading can stop at a record end there.
    std::size_t count =
        reader.block_end() <= limit ? reader.read_records(values, columns, capacity) : 0;
    if (count == 0) {
      if (!reader.read_record(values, columns)) return SharedParts::Reached::data_end;
      count = 1;
    }
    // Read as UTF-8, a value is as wide as the places of its characters. (The values have the
    // reader's read-ahead behind them.)
    static_assert(datafile::TEXT_READ_AHEAD >= 8);
    for (const std::string_view* record = values; count > 0; --count, record += columns) {
      for (std::size_t column = 0; column < columns; ++column) {
        const std::string_view value = record[column];
        const std::size_t places = datafile::is_plain_ascii_read_ahead(value.data(), value.size())
                                       ? value.size()
                                       : datafile::mixed_text_places(value);
        const auto width = static_cast<MeasuredWidth>(places + 1);
        widths[column] = std::max(widths[column], width);
      }
    }
    if (SharedParts::at_part_end(reader, limit)) return SharedParts::Reached::limit;
    if (may_give_up && SharedParts::out_of_reach(reader, limit)) {
      return SharedParts::Reached::given_up;
    }
  }
}

// The records from the reader's offset, measured by the rules of `form`.
SharedParts::Reached measure(datafile::SequentialReader& reader, int column_count,
                             MeasuredWidth* widths, std::string_view* values, std::uint64_t limit,
                             bool may_give_up, const InputForm& form) {
  if (form.csv) {
    return measure_csv_records(reader, column_count, widths, values, limit, may_give_up);
  }
  return measure_records(reader, column_count, widths, limit, may_give_up);
}

// The widths that the part in each slot measures, each slot's in cache lines of its own: the
// threads write them for every field, and the widths of two threads in one line would move the
// line from one's cache to the other's at every write.
class SlotWidths {
 public:
  // Throws std::bad_alloc when there is no memory for them.
  SlotWidths(std::size_t slots, int column_count)
      : stride_(in_whole_lines(column_count)), storage_(slots * stride_ + PER_LINE) {
    // The first slot's from a line's start on.
    const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
    first_ = storage_.data() + (0 - address) % platform::CACHE_LINE_BYTES / sizeof(MeasuredWidth);
  }
  MeasuredWidth* operator[](std::size_t slot) { return first_ + slot * stride_; }

 private:
  static constexpr std::size_t PER_LINE = platform::CACHE_LINE_BYTES / sizeof(MeasuredWidth);
  static std::size_t in_whole_lines(int column_count) {
    return (static_cast<std::size_t>(column_count) + PER_LINE - 1) / PER_LINE * PER_LINE;
  }

  std::size_t stride_;
  std::vector<MeasuredWidth> storage_;
  MeasuredWidth* first_ = nullptr;
};

// Measures the records part by part on other threads, when the file allows it, and the parts
// whose guessed start does not hold here, into `measured`; false when the reader must measure
// them all alone.
bool measure_shared(datafile::SequentialReader& reader, int column_count,
                    std::vector<MeasuredWidth>& measured, std::vector<std::string_view>& values,
                    const WorkSharing& sharing, const InputForm& form) {
  // The run's own thread adds up the parts' widths, and measures parts too.
  SharedParts parts(reader, sharing, sharing.scan_part_bytes, sharing.threads - 1,
                    sharing.scan_parts_ahead,
                    {0, static_cast<std::uint64_t>(column_count) * sizeof(MeasuredWidth)});
  if (!parts.planned()) return false;
  std::optional<SlotWidths> widths;
  // Room for the values of the CSV records taken at a time, per worker.
  std::vector<std::vector<std::string_view>> worker_values;
  try {
    widths.emplace(parts.slots(), column_count);
    if (form.csv) worker_values.assign(parts.workers(), values);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const SharedParts::Running running = parts.start(
      [&](std::size_t worker, std::size_t slot, datafile::SequentialReader& part_reader,
          std::uint64_t limit) {
        MeasuredWidth* const slot_widths = (*widths)[slot];
        std::fill_n(slot_widths, column_count, 0);
        std::string_view* const record = form.csv ? worker_values[worker].data() : nullptr;
        return measure(part_reader, column_count, slot_widths, record, limit, true, form);
      },
      [&] {
        widths.reset();
        worker_values = {};
      });
  if (!running) return false;
  parts.take_parts(
      [&](std::size_t slot) {
        const MeasuredWidth* const slot_widths = (*widths)[slot];
        for (int column = 0; column < column_count; ++column) {
          measured[column] = std::max(measured[column], slot_widths[column]);
        }
      },
      [&](std::uint64_t from, std::uint64_t limit) {
        if (from != reader.offset()) reader.resume_at(from);
        return measure(reader, column_count, measured.data(), values.data(), limit, false, form);
      });
  return true;
}

}  // namespace

void scan_column_widths(datafile::SequentialReader& reader, const datafile::InputName& input_name,
                        Layout& layout, const WorkSharing& sharing, const InputForm& form) {
  reader.open(input_name);
  const std::string_view title = read_title(reader, form);
  run::allocate_or_fail(run::OUT_OF_STRING_SPACE, run::CallSite::current(),
                        [&] { layout.title = form.title ? *form.title : title; });
  const int column_count = layout.column_count;
  std::vector<MeasuredWidth> measured;
  std::vector<std::string_view> values;
  run::allocate_or_fail(run::OUT_OF_MEMORY, run::CallSite::current(), [&] {
    measured.assign(column_count, 0);
    if (form.csv) values.resize(column_count * csv_records_per_read(column_count));
  });
  if (!measure_shared(reader, column_count, measured, values, sharing, form)) {
    measure(reader, column_count, measured.data(), values.data(),
            std::numeric_limits<std::uint64_t>::max(), false, form);
  }
  for (int column = 0; column < column_count; ++column) {
    layout.widths[column] = std::max<int>(layout.widths[column], measured[column]);
  }
  reader.close();
}

}  // namespace de103::conversion
