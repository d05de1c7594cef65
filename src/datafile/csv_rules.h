#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "datafile/field_rules.h"

namespace de103::datafile {

// The rules of standard CSV (RFC 4180, as downloads are), the second way of cutting a stream of
// bytes into values, beside field_rules.h and in its style: written once, over any byte source,
// so that the reader, the header's column count and the tests' reference agree on a value.
//
// - A line ends in CR LF, LF or CR. A record is one line: its values are separated by commas.
// - A value may be quoted: inside the quotes, "" is one quote, a comma is a comma, and a line
//   end is one blank. Text behind the closing quote, up to the comma or line end, is kept as
//   part of the value, but for its trailing blanks.
// - Leading blanks and TABs of a value are passed over, and an unquoted value loses its
//   trailing blanks (TABs stay); quoted bytes keep theirs. NULs are dropped everywhere.
// - A line with no value (nothing but its line end, or commas and blanks only) holds no record.
//
// A Source is as in field_rules.h. A Sink offers `bool put(char)` (false when there is no room
// for the byte), `std::size_t size() const` and `void cut(std::size_t size)`.

// Dropped in front of the first byte of a file read by these rules.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

enum class CsvEnd { comma, line, data };

enum class CsvFailure {
  none,
  too_long,         // a value of GATHER_LIMIT bytes or more (as put, trailing blanks included)
  unclosed_quote,   // the data ended inside quotes
  too_many_values,  // a line with a non-empty value behind the header's count
  no_room,          // the sink refused a byte
};

struct CsvValue {
  std::size_t start = 0;  // where the value's bytes begin in the sink
  std::size_t size = 0;
  CsvEnd end = CsvEnd::data;
  bool quoted = false;
  CsvFailure failure = CsvFailure::none;
  std::uint64_t line = 0;  // the line ends passed in front of the value's first byte
};

// After a line end `b` (CR or LF): one LF behind a CR belongs to it.
template <class Source>
inline void finish_csv_line(Source& source, int b, std::uint64_t& line_ends) {
  ++line_ends;
  if (b == '\r') finish_line(source);
}

// The next value, its bytes put into the sink behind what it holds, and what ended it; the
// sink is cut behind the value. `line_ends` counts every line end passed, quoted ones too.
template <class Source, class Sink>
CsvValue gather_csv_value(Source& source, Sink& sink, std::uint64_t& line_ends) {
  CsvValue value;
  value.start = sink.size();
  std::size_t gathered = 0;
  std::size_t kept = 0;  // the bytes gathered up to the last one that is kept
  const auto put = [&](int b) {
    if (++gathered >= GATHER_LIMIT) {
      value.failure = CsvFailure::too_long;
    } else if (!sink.put(static_cast<char>(b))) {
      value.failure = CsvFailure::no_room;
    }
    return value.failure == CsvFailure::none;
  };
  int b;
  do {
    b = source.next_byte();
  } while (b == ' ' || b == '\t' || b == '\0');
  value.line = line_ends;
  if (b == '"') {
    value.quoted = true;
    for (;;) {
      b = source.next_byte();
      if (b == END_OF_DATA) {
        value.failure = CsvFailure::unclosed_quote;
        return value;
      }
      if (b == '"') {
        b = source.next_byte();
        if (b != '"') break;  // the closing quote: `b` is the byte behind it
      } else if (b == '\r' || b == '\n') {
        finish_csv_line(source, b, line_ends);
        b = ' ';
      } else if (b == '\0') {
        continue;
      }
      if (!put(b)) return value;
    }
    kept = gathered;
  }
  // The bytes of an unquoted value, or those behind a closing quote.
  for (;; b = source.next_byte()) {
    if (b == END_OF_DATA) {
      value.end = CsvEnd::data;
      break;
    }
    if (b == ',') {
      value.end = CsvEnd::comma;
      break;
    }
    if (b == '\r' || b == '\n') {
      finish_csv_line(source, b, line_ends);
      value.end = CsvEnd::line;
      break;
    }
    if (b == '\0') continue;
    if (!put(b)) return value;
    if (b != ' ') kept = gathered;
  }
  value.size = kept;
  sink.cut(value.start + kept);
  return value;
}

// Where a value of a record stands in the sink.
struct CsvSpan {
  std::size_t start = 0;
  std::size_t size = 0;
};

struct CsvRecord {
  bool found = false;  // false: the data ended before another record
  CsvFailure failure = CsvFailure::none;
  std::uint64_t line = 0;  // of a failure: the line ends passed in front of its line
  std::size_t values = 0;  // of too_many_values: the line's values up to its last non-empty one
};

// The next record of `column_count` values (at least 1), the lines without a value passed
// over: the sink is cut to the record's bytes, and `spans` gets where each value stands. A line
// of fewer values has empty ones for the rest; values behind the count that are all empty are
// ignored, a non-empty one fails.
template <class Source, class Sink>
CsvRecord gather_csv_record(Source& source, Sink& sink, CsvSpan* spans, std::size_t column_count,
                            std::uint64_t& line_ends) {
  CsvRecord record;
  for (;;) {
    sink.cut(0);
    const std::uint64_t line = line_ends;
    std::size_t count = 0;
    std::size_t up_to_value = 0;  // values up to the last non-empty one
    CsvValue value;
    do {
      value = gather_csv_value(source, sink, line_ends);
      if (value.failure != CsvFailure::none) {
        record.failure = value.failure;
        record.line = value.line;
        return record;
      }
      if (value.size > 0) up_to_value = count + 1;
      if (count < column_count) spans[count] = {value.start, value.size};
      ++count;
    } while (value.end == CsvEnd::comma);
    if (up_to_value == 0) {
      if (value.end == CsvEnd::data) return record;
      continue;
    }
    if (up_to_value > column_count) {
      record.failure = CsvFailure::too_many_values;
      record.line = line;
      record.values = up_to_value;
      return record;
    }
    for (std::size_t i = count; i < column_count; ++i) spans[i] = {sink.size(), 0};
    record.found = true;
    return record;
  }
}

struct CsvHeader {
  std::size_t columns = 0;  // 0: the data ended before a line with a value
  CsvFailure failure = CsvFailure::none;
  std::uint64_t line = 0;  // of a failure: the line ends passed in front of it
};

// The columns of the header: the values of the first line that has one. A last value that is
// empty and unquoted behind a comma (the line ends with a comma) opens no column.
template <class Source, class Sink>
CsvHeader count_csv_header(Source& source, Sink& sink, std::uint64_t& line_ends) {
  CsvHeader header;
  for (;;) {
    sink.cut(0);
    std::size_t count = 0;
    bool any = false;
    CsvValue value;
    do {
      value = gather_csv_value(source, sink, line_ends);
      if (value.failure != CsvFailure::none) {
        header.failure = value.failure;
        header.line = value.line;
        return header;
      }
      any = any || value.size > 0;
      ++count;
    } while (value.end == CsvEnd::comma);
    if (!any) {
      if (value.end == CsvEnd::data) return header;
      continue;
    }
    if (count > 1 && value.size == 0 && !value.quoted) --count;
    header.columns = count;
    return header;
  }
}

// The rest of the current line, a title: a CR LF, LF or CR ends it; NULs are dropped, and
// quotes and commas are plain bytes.
template <class Source, class Sink>
Gathered gather_csv_line(Source& source, Sink& sink, std::uint64_t& line_ends) {
  int b = source.next_byte();
  if (b == END_OF_DATA) return Gathered::nothing;
  std::size_t gathered = 0;
  for (;; b = source.next_byte()) {
    if (b == END_OF_DATA) return Gathered::complete;
    if (b == '\r' || b == '\n') {
      finish_csv_line(source, b, line_ends);
      return Gathered::complete;
    }
    if (b == '\0') continue;
    if (++gathered >= GATHER_LIMIT || !sink.put(static_cast<char>(b))) return Gathered::too_long;
  }
}

}  // namespace de103::datafile
