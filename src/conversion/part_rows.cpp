#include "conversion/part_rows.h"

#include <algorithm>
#include <cstring>

#include "datafile/column_writer.h"

namespace de103::conversion {

SharedParts::Reached PartRows::lay_out(RowMaker& maker, datafile::SequentialReader& reader,
                                       std::uint64_t limit) {
  size = 0;
  rows.clear();
  maker.forget_taken();
  std::uint8_t column = ASSUMED_COLUMN;
  const std::uint8_t first_stop = datafile::ColumnWriter::tab_stop(FIRST_TAB_STOP);
  for (;;) {
    if (SharedParts::out_of_reach(reader, limit)) return SharedParts::Reached::given_up;
    const bool blank = !maker.read_record(limit);
    const std::size_t need =
        size + (blank ? LEAD_IN_BYTES : maker.row_bytes()) + datafile::ColumnWriter::ROOM_SLACK;
    if (need > capacity) grow(need);
    datafile::ColumnWriter::Span span =
        datafile::ColumnWriter::Span::into(bytes.get() + size, column);
    if (blank) {
      span.reach(first_stop);
    } else {
      maker.write_row(span);
    }
    size = static_cast<std::size_t>(span.end() - bytes.get());
    column = span.column();
    rows.push_back({static_cast<std::uint32_t>(size), column});
    if (maker.at_end()) return SharedParts::Reached::data_end;
    if (maker.reader_behind_record() && SharedParts::at_part_end(reader, limit)) {
      return SharedParts::Reached::limit;
    }
  }
}

void PartRows::grow(std::size_t need) {
  const std::size_t grown = std::max(need + need / 4, std::size_t{64} << 10);
  std::unique_ptr<char[]> more(new char[grown]);
  if (size > 0) std::memcpy(more.get(), bytes.get(), size);
  bytes = std::move(more);
  capacity = grown;
}

}  // namespace de103::conversion
