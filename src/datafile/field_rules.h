#pragma once

#include <cstddef>
#include <string_view>

namespace de103::datafile {

// The rules that cut a stream of bytes into lines and comma-separated fields. They are written
// once, over any byte source, so that the reader of a file and the column count of a header
// line agree on what a field is.
//
// A Source offers `int next_byte()`, which gives END_OF_DATA at the end, and `void
// unread_byte()`, used only right after a byte was delivered. A Sink offers `bool put(char)`,
// which refuses the byte that would bring the bytes kept to GATHER_LIMIT.

inline constexpr int END_OF_DATA = -1;
// A line or field fails once this many bytes have been kept for it: 32,766 are allowed.
inline constexpr std::size_t GATHER_LIMIT = 32767;

enum class Gathered {
  complete,
  nothing,   // the end of data came before any byte (for a field: before any byte but spaces)
  too_long,  // the sink refused a byte
};

// After a CR that ends a line or a field: one LF behind it belongs to the line end.
template <class Source>
inline void finish_line(Source& source) {
  const int b = source.next_byte();
  if (b != '\n' && b != END_OF_DATA) source.unread_byte();
}

// The rest of the current line. A CR ends it, unless it follows a run of LFs: such a CR is kept
// and the line goes on. LFs are kept, NULs dropped.
template <class Source, class Sink>
Gathered gather_line(Source& source, Sink& sink) {
  int b = source.next_byte();
  if (b == END_OF_DATA) return Gathered::nothing;
  bool after_lf = false;
  for (;; b = source.next_byte()) {
    if (b == END_OF_DATA) return Gathered::complete;
    if (b == '\r') {
      if (!after_lf) {
        finish_line(source);
        return Gathered::complete;
      }
      after_lf = false;
      if (!sink.put('\r')) return Gathered::too_long;
    } else if (b == '\n') {
      after_lf = true;
      if (!sink.put('\n')) return Gathered::too_long;
    } else {
      after_lf = false;
      if (b != '\0' && !sink.put(static_cast<char>(b))) return Gathered::too_long;
    }
  }
}

// The raw bytes of the next field, ended by a comma or a CR (whose line end it consumes), or by
// the end of data. A quoted field is gathered with its opening quote and holds everything up to
// the closing quote; after that, blanks are passed over and a comma or CR is consumed, any other
// byte is left for the next field. In an unquoted field an LF is dropped, and so is a CR right
// behind a run of LFs, so an LF ends neither the field nor the line.
template <class Source, class Sink>
Gathered gather_field(Source& source, Sink& sink) {
  int b;
  do {
    b = source.next_byte();
  } while (b == ' ');
  if (b == END_OF_DATA) return Gathered::nothing;

  if (b == '"') {
    if (!sink.put('"')) return Gathered::too_long;
    for (;;) {
      b = source.next_byte();
      if (b == END_OF_DATA) return Gathered::complete;
      if (b == '"') break;
      if (b != '\0' && !sink.put(static_cast<char>(b))) return Gathered::too_long;
    }
    do {
      b = source.next_byte();
    } while (b == ' ');
    if (b == '\r') {
      finish_line(source);
    } else if (b != ',' && b != END_OF_DATA) {
      source.unread_byte();
    }
    return Gathered::complete;
  }

  bool after_lf = false;
  for (;; b = source.next_byte()) {
    switch (b) {
      case END_OF_DATA:
      case ',':
        return Gathered::complete;
      case '\r':
        if (after_lf) {
          after_lf = false;
          continue;
        }
        finish_line(source);
        return Gathered::complete;
      case '\n':
        after_lf = true;
        continue;
      case '\0':
        after_lf = false;
        continue;
      default:
        after_lf = false;
        if (!sink.put(static_cast<char>(b))) return Gathered::too_long;
    }
  }
}

// The value of a gathered field: leading blanks, TABs and LFs passed over; then either the bytes
// after a quote up to the next quote (or the end), untrimmed, or the rest without its trailing
// blanks (TABs stay).
constexpr std::string_view field_value(std::string_view gathered) {
  std::size_t start = 0;
  while (start < gathered.size() &&
         (gathered[start] == ' ' || gathered[start] == '\t' || gathered[start] == '\n')) {
    ++start;
  }
  if (start < gathered.size() && gathered[start] == '"') {
    const std::string_view inner = gathered.substr(start + 1);
    return inner.substr(0, inner.find('"'));
  }
  std::string_view value = gathered.substr(start);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return value;
}

// Bytes of a text handed out as a Source; the text's end is the end of data.
class TextSource {
 public:
  explicit constexpr TextSource(std::string_view text) : text_(text) {}
  constexpr int next_byte() {
    if (position_ == text_.size()) return END_OF_DATA;
    return static_cast<unsigned char>(text_[position_++]);
  }
  constexpr void unread_byte() { --position_; }
  constexpr bool at_end() const { return position_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace de103::datafile
