#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "conversion/row_maker.h"
#include "conversion/shared_parts.h"
#include "datafile/sequential_reader.h"

namespace de103::conversion {

// The rows of one part of the report, laid out on a thread of its own. Each row is laid out as
// the writer would lay it out, but for the line end and blank of its first tab_to, which depend
// on where the writer stands, and without the repeated header rows, whose places depend on the
// rows in front: the part keeps where each row ends, so that the writer can put both in.
struct PartRows {
  struct RowEnd {
    std::uint32_t offset;  // in the part's bytes
    std::uint8_t column;   // the writer's counter behind the row
  };
  // The counter value the first row of every part is laid out from; any value from 2 up gives
  // the same bytes, the line end and blank of LEAD_IN_BYTES.
  static constexpr std::uint8_t ASSUMED_COLUMN = 2;
  static constexpr std::size_t LEAD_IN_BYTES = 3;

  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
  std::size_t size = 0;
  std::vector<RowEnd> rows;

  // Lays out the rows of the records that `maker` reads from `reader`, which stands at a
  // record's start, as SharedParts::Work asks.
  SharedParts::Reached lay_out(RowMaker& maker, datafile::SequentialReader& reader,
                               std::uint64_t limit);

 private:
  void grow(std::size_t need);
};

}  // namespace de103::conversion
