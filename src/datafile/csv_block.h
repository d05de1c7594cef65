#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "datafile/block_fields.h"
#include "datafile/csv_rules.h"

namespace de103::datafile {

// The fast path of the CSV rules: a whole record taken from a block of the file, without
// copying, exactly as gather_csv_record would give it. That is so for the common record: one
// line that ends inside the block (and, after a CR, whose next byte the block holds), with a
// non-empty value, no more values than the header's (but for empty ones at its end), and values
// that are either unquoted or quoted plainly (no "", no line end and no NUL inside the quotes,
// nothing but blanks behind them). Empty lines in front of it are passed over. For any other
// record it returns 0 and consumes nothing, and gather_csv_record must read it from the same
// position.
//
// The block is as gather_field_in_block takes it (FIELD_SCAN_SENTINEL behind its valid bytes);
// `line_ends` counts the line ends passed. Returns where the following read begins.
template <ByteKernel Kernel = DefaultByteKernel>
inline std::size_t csv_record_in_block(const char* block, std::size_t position, std::size_t valid,
                                       FieldStops& stops, std::string_view* values,
                                       std::size_t column_count, std::uint64_t& line_ends) {
  const char* const end = block + valid;
  const char* p = block + position;
  std::uint64_t lines = 0;
  // Empty lines in front of the record.
  while (p < end && (*p == '\r' || *p == '\n')) {
    if (*p == '\r') {
      if (p + 1 == end) return 0;
      if (p[1] == '\n') ++p;
    }
    ++p;
    ++lines;
  }
  bool any = false;
  for (std::size_t column = 0;; ++column) {
    while (*p == ' ' || *p == '\t') ++p;  // the sentinel stops this too
    const char* value = p;
    const char* value_end;
    const char* stop;  // the comma or line end behind the value
    if (*p == '"') {
      const char* const close = static_cast<const char*>(std::memchr(p + 1, '"', end - p - 1));
      if (!close || close[1] == '"') return 0;
      for (const char* q = p + 1; q < close; ++q) {
        if (*q == '\r' || *q == '\n' || *q == '\0') return 0;
      }
      value = p + 1;
      value_end = close;
      stop = close + 1;
      while (*stop == ' ') ++stop;
      if (stop >= end || (*stop != ',' && *stop != '\r' && *stop != '\n')) return 0;
    } else {
      stop = block + stops.next<Kernel>(block, static_cast<std::size_t>(p - block));
      // A NUL needs the rules, and so does the sentinel at the block's end.
      if (stop >= end || *stop == '\0') return 0;
      value_end = stop;
      while (value_end > value && value_end[-1] == ' ') --value_end;
    }
    if (static_cast<std::size_t>(stop - p) >= GATHER_LIMIT) return 0;
    const std::string_view text(value, static_cast<std::size_t>(value_end - value));
    if (column < column_count) {
      values[column] = text;
    } else if (!text.empty()) {
      return 0;
    }
    any = any || !text.empty();
    if (*stop == ',') {
      p = stop + 1;
      continue;
    }
    if (!any) return 0;
    for (std::size_t rest = column + 1; rest < column_count; ++rest) {
      values[rest] = std::string_view(stop, 0);
    }
    if (*stop == '\r') {
      if (stop + 1 == end) return 0;  // whether an LF follows is for the next block to say
      if (stop[1] == '\n') ++stop;
    }
    line_ends += lines + 1;
    return static_cast<std::size_t>(stop + 1 - block);
  }
}

}  // namespace de103::datafile
