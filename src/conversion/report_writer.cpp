#include "conversion/report_writer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "conversion/name_column.h"
#include "datafile/column_writer.h"
#include "run/run_error.h"

namespace de103::conversion {
namespace {

// The place of every write of the rows, whether a row is written as it is made, by the writer's
// ordinary operations, or laid out by another thread beforehand: the bytes are the same, and
// so is the place of a failure that one of them meets.
constexpr run::CallSite ROWS_WRITTEN = run::CallSite::current();

}  // namespace

void ReportWriter::write_report(const FileNames& names, Layout& layout,
                                const WorkSharing& sharing) {
  reader_.open(names.input_name);
  writer_.create(names.output_name);

  reader_.read_line();  // the title, kept by the width scan already
  for (std::string& header : layout.headers) {
    const std::string_view name = reader_.read_field();
    try {
      header = name;
    } catch (const std::bad_alloc&) {
      run::fail_run(run::OUT_OF_STRING_SPACE, run::CallSite::current());
    }
  }
  const bool name_column = layout.headers.front() == NAME_HEADER;
  if (name_column) layout.widths.front() = NAME_COLUMN_WIDTH;

  std::optional<RowMaker> rows_made;
  try {
    rows_made.emplace(reader_, layout, name_column);
  } catch (const std::bad_alloc&) {
    run::fail_run(run::OUT_OF_MEMORY, run::CallSite::current());
  }
  RowMaker& rows = *rows_made;
  header_row_bytes_ = 0;
  for (int column = 0; column < layout.column_count; ++column) {
    header_row_bytes_ += 2 + rows.stops()[column] + layout.headers[column].size();
  }

  writer_.end_line();
  writer_.write_text(" ");
  writer_.write_text(layout.title);
  writer_.end_line();
  writer_.end_line();
  write_header_row(layout, rows);
  row_counter_ = 1;

  if (!write_shared_rows(layout, rows, name_column, sharing)) {
    write_records(layout, rows, std::numeric_limits<std::uint64_t>::max());
  }
  reader_.close();
  writer_.close();
}

bool ReportWriter::write_records(const Layout& layout, RowMaker& rows, std::uint64_t limit) {
  // A part that begins behind its end holds no record (a record before it reached that far).
  if (reader_.offset() >= limit) return false;
  for (;;) {
    if (!rows.read_record(limit)) {
      writer_.tab_to(FIRST_TAB_STOP, ROWS_WRITTEN);
    } else if (datafile::ColumnWriter::Span span; writer_.begin_span(rows.row_bytes(), span)) {
      rows.write_row(span);
      writer_.end_span(span);
    } else {
      rows.write_row_slowly(writer_, ROWS_WRITTEN);
    }
    if (++row_counter_ > ROWS_PER_BLOCK) {
      writer_.end_line(ROWS_WRITTEN);
      writer_.end_line(ROWS_WRITTEN);
      write_header_row(layout, rows, ROWS_WRITTEN);
      row_counter_ = 1;
    }
    if (rows.at_end()) return true;
    if (rows.reader_behind_record() && SharedParts::at_part_end(reader_, limit)) return false;
  }
}

void ReportWriter::put_header_row(datafile::ColumnWriter::Span& span, const Layout& layout,
                                  const RowMaker& rows) {
  for (int column = 0; column < layout.column_count; ++column) {
    span.reach(rows.stops()[column]);
    span.write_text(layout.headers[column]);
  }
}

void ReportWriter::write_header_row(const Layout& layout, const RowMaker& rows,
                                    const run::CallSite& where) {
  // Like a record's row, as one span when it fits in the writer's block.
  if (datafile::ColumnWriter::Span span; writer_.begin_span(header_row_bytes_, span)) {
    put_header_row(span, layout, rows);
    writer_.end_span(span);
    return;
  }
  int stop = FIRST_TAB_STOP;
  for (int column = 0; column < layout.column_count; ++column) {
    writer_.tab_to(stop, where);
    writer_.write_text(layout.headers[column], where);
    stop += layout.widths[column];
  }
}

void ReportWriter::lay_out_repeat(const Layout& layout, const RowMaker& rows) {
  repeat_.resize(4 + header_row_bytes_ + datafile::ColumnWriter::ROOM_SLACK);
  datafile::ColumnWriter::Span span = datafile::ColumnWriter::Span::into(repeat_.data(), 0);
  span.end_line();
  span.end_line();
  put_header_row(span, layout, rows);
  repeat_.resize(static_cast<std::size_t>(span.end() - repeat_.data()));
  repeat_column_ = span.column();
}

bool ReportWriter::write_shared_rows(const Layout& layout, RowMaker& rows, bool name_column,
                                     const WorkSharing& sharing) {
  // The run's own thread writes the rows that the others lay out. A record is at most its
  // columns' widths long, commas included (blanks around values aside).
  std::uint64_t part_bytes = sharing.part_bytes;
  if (sharing.records_per_part > 0) {
    std::uint64_t record_bytes = 0;
    for (const int width : layout.widths) record_bytes += static_cast<std::uint64_t>(width);
    part_bytes = std::max(
        part_bytes, std::min(sharing.records_per_part * record_bytes, WorkSharing::MAX_PART_BYTES));
  }
  SharedParts parts(reader_, sharing, part_bytes, sharing.threads - 1);
  if (!parts.planned()) return false;
  // Each thread makes its rows from its own reader; each part's rows wait in their slot.
  std::vector<std::unique_ptr<RowMaker>> makers;
  std::vector<PartRows> laid_out;
  try {
    for (std::size_t worker = 0; worker < parts.workers(); ++worker) {
      makers.push_back(std::make_unique<RowMaker>(parts.reader(worker), layout, name_column));
    }
    laid_out.resize(parts.slots());
    lay_out_repeat(layout, rows);
  } catch (const std::bad_alloc&) {
    // Without memory for the threads' own tables the rows are made here alone, as without
    // threads.
    return false;
  }
  const SharedParts::Running running = parts.start(
      [&](std::size_t worker, std::size_t slot, datafile::SequentialReader& reader,
          std::uint64_t limit) { return laid_out[slot].lay_out(*makers[worker], reader, limit); });
  if (!running) return false;
  parts.take_parts([&](std::size_t slot) { write_part(laid_out[slot]); },
                   [&](std::uint64_t from, std::uint64_t limit) {
                     if (from != reader_.offset() || !rows.reader_behind_record()) {
                       reader_.resume_at(from);
                       rows.forget_taken();
                     }
                     return write_records(layout, rows, limit) ? SharedParts::Reached::data_end
                                                               : SharedParts::Reached::limit;
                   });
  return true;
}

namespace {

// The bytes of a row's first tab_to, to the first tab stop, from the writer's counter.
std::string_view lead_in(std::uint8_t column) {
  if (column == 0) return " ";
  if (column == 1) return "";
  return "\r\n ";
}

}  // namespace

void ReportWriter::write_part(const PartRows& part) {
  const char* const bytes = part.bytes.get();
  std::size_t from = PartRows::LEAD_IN_BYTES;
  writer_.write_laid_out(lead_in(writer_.column()), 1, ROWS_WRITTEN);
  const std::size_t rows = part.rows.size();
  // The header row comes again behind the row that brings the counter past ROWS_PER_BLOCK.
  for (std::size_t row = static_cast<std::size_t>(ROWS_PER_BLOCK - row_counter_); row < rows;
       row += ROWS_PER_BLOCK) {
    const PartRows::RowEnd end = part.rows[row];
    writer_.write_laid_out(std::string_view(bytes + from, end.offset - from), end.column,
                           ROWS_WRITTEN);
    writer_.write_laid_out(repeat_, repeat_column_, ROWS_WRITTEN);
    from = end.offset + lead_in(end.column).size();
    if (row + 1 < rows) writer_.write_laid_out(lead_in(repeat_column_), 1, ROWS_WRITTEN);
  }
  if (from < part.size) {
    writer_.write_laid_out(std::string_view(bytes + from, part.size - from),
                           part.rows.back().column, ROWS_WRITTEN);
  }
  row_counter_ = static_cast<int>((row_counter_ - 1 + rows) % ROWS_PER_BLOCK) + 1;
}

}  // namespace de103::conversion
