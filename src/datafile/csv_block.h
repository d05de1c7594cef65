#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "datafile/block_fields.h"
#include "datafile/csv_rules.h"

namespace de103::datafile {

// The fast path of the CSV rules: values and whole records taken from a block of the file,
// without copying, exactly as gather_csv_value and gather_csv_record would give them.
//
// The block is as gather_field_in_block takes it (FIELD_SCAN_SENTINEL behind its valid bytes).

// A value taken from the block, and what ended it.
struct CsvBlockValue {
  std::string_view text;
  bool line_end = false;  // a line end ended it, not a comma
  std::size_t next = 0;   // where the following read begins
};

// The value that begins at `position`, when it is the common one: it ends inside the block
// (and, at a CR, the block holds the byte behind it), and it is either unquoted, with no NUL,
// or quoted plainly (no "", no line end and no NUL inside the quotes, nothing but blanks
// behind them). Its leading blanks and TABs, and an unquoted one's trailing blanks, are passed
// over as the rules pass them. For any other value it returns false, and the rules must read
// it from the same position.
template <ByteKernel Kernel = DefaultByteKernel>
inline bool csv_value_in_block(const char* block, std::size_t position, std::size_t valid,
                               FieldStops& stops, CsvBlockValue& value) {
  const char* const end = block + valid;
  const char* p = block + position;
  while (*p == ' ' || *p == '\t') ++p;  // the sentinel stops this too
  const char* first = p;
  const char* last;  // behind the value's bytes
  const char* stop;  // the comma or line end behind the value
  if (*p == '"') {
    const char* const close = static_cast<const char*>(std::memchr(p + 1, '"', end - p - 1));
    if (!close || close[1] == '"') return false;
    // Of the stops inside the quotes, only commas are plain.
    for (std::size_t at = static_cast<std::size_t>(p + 1 - block);;) {
      const char* const inside = block + stops.next<Kernel>(block, at);
      if (inside >= close) break;
      if (*inside != ',') return false;
      at = static_cast<std::size_t>(inside + 1 - block);
    }
    first = p + 1;
    last = close;
    stop = close + 1;
    while (*stop == ' ') ++stop;
    if (stop >= end || (*stop != ',' && *stop != '\r' && *stop != '\n')) return false;
  } else {
    stop = block + stops.next<Kernel>(block, static_cast<std::size_t>(p - block));
    // A NUL needs the rules, and so does the sentinel at the block's end.
    if (stop >= end || *stop == '\0') return false;
    last = stop;
    while (last > first && last[-1] == ' ') --last;
  }
  if (static_cast<std::size_t>(stop - p) >= GATHER_LIMIT) return false;
  value.text = std::string_view(first, static_cast<std::size_t>(last - first));
  value.line_end = *stop != ',';
  if (*stop == '\r') {
    if (stop + 1 == end) return false;  // whether an LF follows is for the next block to say
    if (stop[1] == '\n') ++stop;
  }
  value.next = static_cast<std::size_t>(stop + 1 - block);
  return true;
}

// The record at `position`, when it is the common one: one line that ends inside the block,
// with a non-empty value, no more values than the header's (but for empty ones at its end),
// and values that csv_value_in_block takes. Empty lines in front of it are passed over. For any
// other record it returns 0 and consumes nothing, and gather_csv_record must read it from the
// same position.
//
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
  CsvBlockValue value;
  std::size_t at = static_cast<std::size_t>(p - block);
  for (std::size_t column = 0;; ++column) {
    if (!csv_value_in_block<Kernel>(block, at, valid, stops, value)) return 0;
    if (column < column_count) {
      values[column] = value.text;
    } else if (!value.text.empty()) {
      return 0;
    }
    any = any || !value.text.empty();
    at = value.next;
    if (!value.line_end) continue;
    if (!any) return 0;
    for (std::size_t rest = column + 1; rest < column_count; ++rest) {
      values[rest] = std::string_view(value.text.data() + value.text.size(), 0);
    }
    line_ends += lines + 1;
    return at;
  }
}

}  // namespace de103::datafile
