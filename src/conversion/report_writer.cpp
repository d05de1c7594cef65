#include "conversion/report_writer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "conversion/name_column.h"
#include "conversion/shared_parts.h"
#include "datafile/column_writer.h"
#include "run/run_error.h"

namespace de103::conversion {
namespace {

// The place of every write of the rows, whether a row is written as it is made, by the writer's
// ordinary operations, or laid out by another thread beforehand: the bytes are the same, and
// so is the place of a failure that one of them meets.
constexpr run::CallSite ROWS_WRITTEN = run::CallSite::current();

}  // namespace

template <datafile::TextMeasure Measure, class Cells>
void ReportWriter::put_row(std::size_t bytes, Cells&& cells) {
  const RowLayout& layout = *row_layout_;
  // Inlined wherever the row is put, as RowMaker::put_rows has it.
  writer_.write_bounded<Measure>(
      bytes,
      [&](auto& out) __attribute__((always_inline)) {
        layout.put_lead_in(out);
        cells(out);
      },
      ROWS_WRITTEN);
  wrote_row_ = true;
  if (row_counter_.count_row()) {
    writer_.write_bounded<Measure>(
        layout.header_repeat_bytes(), [&](auto& out) { layout.put_header_repeat(out); },
        ROWS_WRITTEN);
  }
}

void ReportWriter::write_report(const FileNames& names, Layout& layout, const WorkSharing& sharing,
                                const InputForm& form) {
  reader_.open({names.input_name, names.long_name});
  writer_.create(names.output_name);
  // A CSV file is read as UTF-8, and its report measured in places.
  writer_.measure_in(form.csv ? datafile::TextMeasure::places : datafile::TextMeasure::bytes);

  read_title(reader_, form);  // kept by the width scan already

  std::vector<std::string_view> csv_header;
  if (form.csv) {
    run::allocate_or_fail(run::OUT_OF_MEMORY, run::CallSite::current(),
                          [&] { csv_header.resize(layout.headers.size()); });
    if (!reader_.read_record(csv_header.data(), csv_header.size())) {
      run::fail_run_at(run::INPUT_PAST_END, reader_.offset(), run::CallSite::current());
    }
  }
  for (std::size_t column = 0; column < layout.headers.size(); ++column) {
    const std::string_view name = form.csv ? csv_header[column] : reader_.read_field();
    run::allocate_or_fail(run::OUT_OF_STRING_SPACE, run::CallSite::current(),
                          [&] { layout.headers[column] = name; });
  }
  const bool name_column = layout.headers.front() == NAME_HEADER;
  if (name_column) layout.widths.front() = NAME_COLUMN_WIDTH;

  std::optional<RowMaker> rows_made;
  run::allocate_or_fail(run::OUT_OF_MEMORY, run::CallSite::current(), [&] {
    row_layout_.emplace(layout, name_column);
    rows_made.emplace(reader_, *row_layout_, form.csv);
  });
  RowMaker& rows = *rows_made;

  writer_.end_line();
  writer_.write_text(" ");
  writer_.write_text(layout.title);
  writer_.end_line();
  writer_.end_line();
  const auto put_header_row = [this](auto& out) { row_layout_->put_header_row(out); };
  if (form.csv) {
    writer_.write_bounded<datafile::TextMeasure::places>(row_layout_->header_row_bytes(),
                                                         put_header_row);
  } else {
    writer_.write_bounded(row_layout_->header_row_bytes(), put_header_row);
  }
  row_counter_ = RowCounter();
  wrote_row_ = false;

  if (!write_shared_rows(layout, rows, sharing, form.csv)) {
    rows.put_rows(*this, std::numeric_limits<std::uint64_t>::max(), false);
  }
  // The provider's file reads a record behind the header whatever follows; a CSV file's reading
  // has found none, and fails at the data's end (where the reader need not stand: the rows'
  // threads may have read up to it).
  if (form.csv && !wrote_row_) {
    run::fail_run_at(run::INPUT_PAST_END, run::AT_DATA_END, run::CallSite::current());
  }
  reader_.close();
  writer_.close();
}

template <datafile::TextMeasure Measure>
void ReportWriter::lay_out_header_repeat() {
  repeat_.resize(row_layout_->header_repeat_bytes() + datafile::ColumnWriter::ROOM_SLACK);
  auto span = datafile::ColumnWriter::BasicSpan<Measure>::into(repeat_.data(), 0);
  row_layout_->put_header_repeat(span);
  repeat_.resize(static_cast<std::size_t>(span.end() - repeat_.data()));
  repeat_column_ = span.column();
}

bool ReportWriter::write_shared_rows(const Layout& layout, RowMaker& rows,
                                     const WorkSharing& sharing, bool csv) {
  // The run's own thread writes the rows that the parts' workers lay out. A record is at most
  // its columns' widths long, commas included (blanks around values aside).
  std::uint64_t part_bytes = sharing.part_bytes;
  if (sharing.records_per_part > 0) {
    std::uint64_t record_bytes = 0;
    for (const int width : layout.widths) record_bytes += static_cast<std::uint64_t>(width);
    part_bytes = std::max(
        part_bytes, std::min(sharing.records_per_part * record_bytes, WorkSharing::MAX_PART_BYTES));
  }
  // A worker's row maker keeps a field per column; a part's rows are about twice its bytes.
  SharedParts parts(
      reader_, sharing, part_bytes, sharing.row_thread_count() - 1, sharing.row_parts_ahead,
      {static_cast<std::uint64_t>(layout.column_count) * sizeof(std::string_view), 2 * part_bytes});
  if (!parts.planned()) return false;
  // Each worker makes its rows from its own reader; each part's rows wait in their slot.
  std::vector<std::unique_ptr<RowMaker>> makers;
  std::vector<PartRows> laid_out;
  try {
    for (std::size_t worker = 0; worker < parts.workers(); ++worker) {
      makers.push_back(std::make_unique<RowMaker>(parts.reader(worker), *row_layout_, csv));
    }
    laid_out.resize(parts.slots());
    if (csv) {
      lay_out_header_repeat<datafile::TextMeasure::places>();
    } else {
      lay_out_header_repeat<datafile::TextMeasure::bytes>();
    }
  } catch (const std::bad_alloc&) {
    // Without memory for the threads' own tables the rows are made here alone, as without
    // threads.
    return false;
  }
  const SharedParts::Running running = parts.start(
      [&](std::size_t worker, std::size_t slot, datafile::SequentialReader&, std::uint64_t limit) {
        return laid_out[slot].lay_out(*makers[worker], limit);
      },
      [&] {
        std::vector<std::unique_ptr<RowMaker>>().swap(makers);
        std::vector<PartRows>().swap(laid_out);
      });
  if (!running) return false;
  if (!sharing.write_behind_shared_rows) writer_.write_in_place();
  parts.take_parts([&](std::size_t slot) { write_part(laid_out[slot]); },
                   [&](std::uint64_t from, std::uint64_t limit) {
                     if (from != reader_.offset() || !rows.reader_behind_record()) {
                       reader_.resume_at(from);
                       rows.forget_taken();
                     }
                     return rows.put_rows(*this, limit, false);
                   });
  return true;
}

void ReportWriter::write_part(const PartRows& part) {
  // The rows go to the writer in stretches between the repeated header rows, each from its
  // first row's cells on: the writer makes that row's lead-in from where it stands.
  const char* const bytes = part.bytes();
  const std::vector<PartRows::Row>& rows = part.rows();
  if (!rows.empty()) wrote_row_ = true;
  datafile::ColumnWriter::At ordinary(writer_, ROWS_WRITTEN);
  std::size_t from = 0;  // the first byte not yet written
  for (std::size_t first = 0; first < rows.size();) {
    row_layout_->put_lead_in(ordinary);
    from += rows[first].lead_in;
    const std::size_t to_header = row_counter_.rows_to_header();
    if (rows.size() - first < to_header) {
      row_counter_.count_rows(rows.size() - first);
      break;
    }
    const PartRows::Row& last = rows[first + to_header - 1];
    writer_.write_laid_out(std::string_view(bytes + from, last.end - from), last.column,
                           ROWS_WRITTEN);
    writer_.write_laid_out(repeat_, repeat_column_, ROWS_WRITTEN);
    row_counter_.count_rows(to_header);
    from = last.end;
    first += to_header;
  }
  if (from < part.size()) {
    writer_.write_laid_out(std::string_view(bytes + from, part.size() - from), rows.back().column,
                           ROWS_WRITTEN);
  }
}

}  // namespace de103::conversion
