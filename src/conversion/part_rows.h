#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "conversion/row_layout.h"
#include "conversion/row_maker.h"
#include "conversion/shared_parts.h"
#include "platform/processors.h"

namespace de103::conversion {

// The rows of one part of the report, laid out on a thread of its own as the writer would lay
// them out behind the lead-in of the part's first row. That lead-in depends on where the writer
// stands, and the header rows repeated among the rows on the rows in front: the writer puts
// both in, and so the part keeps where each row ends and how long its lead-in is. The parts of
// several threads each keep their state, written for every row, in cache lines of their own.
class alignas(platform::CACHE_LINE_BYTES) PartRows {
 public:
  struct Row {
    std::uint32_t end;     // in the part's bytes
    std::uint8_t column;   // the writer's counter behind the row
    std::uint8_t lead_in;  // the bytes of the row's lead-in, in front of its cells
  };

  // Lays out the rows of the records that `maker` reads from its reader, which stands at a
  // record's start, as SharedParts::Work asks.
  SharedParts::Reached lay_out(RowMaker& maker, std::uint64_t limit);

  const char* bytes() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  const std::vector<Row>& rows() const { return rows_; }

  // As RowMaker::put_rows hands each row over, laid out as a writer that measures as `Measure`
  // lays it out.
  template <datafile::TextMeasure Measure = datafile::TextMeasure::bytes, class Cells>
  [[gnu::always_inline]] inline void put_row(std::size_t bytes, Cells&& cells);

 private:
  void grow(std::size_t need);

  const RowLayout* layout_ = nullptr;
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::uint8_t column_ = 0;  // the writer's counter behind the bytes
  std::vector<Row> rows_;
};

}  // namespace de103::conversion
