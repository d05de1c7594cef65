/*
 * Collects one part's finished rows in a growing buffer, with a table saying where each row ends.
 * lay_out resets the part and hands it to the row maker, which calls back put_row for each record.
 * Each call continues at size_ and column_, where the row before it stopped.
 */
#include "conversion/part_rows.h"

#include <algorithm>
#include <cstring>

#include "datafile/column_writer.h"

namespace de103::conversion {

template <datafile::TextMeasure Measure, class Cells>
void PartRows::put_row(std::size_t bytes, Cells&& cells) {
  // The slack is asked for on top of the row's bound, before the span gets a raw pointer into the
  // buffer.
  const std::size_t need = size_ + bytes + datafile::ColumnWriter::ROOM_SLACK;
  if (need > capacity_) grow(need);
  char* const start = bytes_.get() + size_;
  auto span = datafile::ColumnWriter::BasicSpan<Measure>::into(start, column_);
  layout_->put_lead_in(span);
  const auto lead_in = static_cast<std::uint8_t>(span.end() - start);
  cells(span);
  size_ = static_cast<std::size_t>(span.end() - bytes_.get());
  column_ = span.column();
  rows_.push_back({static_cast<std::uint32_t>(size_), column_, lead_in});
}

SharedParts::Reached PartRows::lay_out(RowMaker& maker, std::uint64_t limit) {
  layout_ = &maker.layout();
  size_ = 0;
  rows_.clear();
  // The first row's lead-in is left to the writer: from where any lead-in leaves the writer,
  // the row's own writes nothing.
  column_ = layout_->lead_in_end();
  maker.forget_taken();
  return maker.put_rows(*this, limit, true);
}

void PartRows::grow(std::size_t need) {
  // A need of 100,000 bytes gives 125,000, one of 1,000 gives 65,536.
  const std::size_t grown = std::max(need + need / 4, std::size_t{64} << 10);
  std::unique_ptr<char[]> more(new char[grown]);
  if (size_ > 0) std::memcpy(more.get(), bytes_.get(), size_);
  bytes_ = std::move(more);
  capacity_ = grown;
}

}  // namespace de103::conversion
