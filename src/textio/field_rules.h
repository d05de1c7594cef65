#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace de103::textio {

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

// Bytes behind the valid bytes of a block given to gather_field_in_block: the first holds
// FIELD_SCAN_SENTINEL, and the scan may read (never use) the others.
inline constexpr std::size_t FIELD_SCAN_PADDING = 64;
// An LF: a byte that ends every scan and sends the field to gather_field.
inline constexpr char FIELD_SCAN_SENTINEL = '\n';

// Where the bytes that can end an unquoted field or must not be gathered as they stand (comma,
// CR, LF, NUL) lie in one 64-byte stretch of a block: bit i for the byte at `base` + i. It is
// kept from field to field, so that finding the end of the next field costs a shift and a bit
// scan, not a wait for the bytes behind the last one.
struct FieldStops {
  static constexpr std::size_t STRETCH = 64;
  // So far below every position that each one is taken for a stretch not yet looked at.
  static constexpr std::size_t NONE = std::size_t{0} - STRETCH;
  std::size_t base = NONE;
  std::uint64_t bits = 0;

  // For the 64 bytes from `block` + `at` (a multiple of STRETCH).
  void find(const char* block, std::size_t at) {
    base = at;
    const char* p = block + at;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    bits = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const __m128i stops =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, cr)),
                       _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, nul)));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(stops)))
              << (16 * i);
    }
#else
    bits = 0;
    for (std::size_t i = 0; i < STRETCH; ++i) {
      const char c = p[i];
      if (c == ',' || c == '\r' || c == '\n' || c == '\0') bits |= std::uint64_t{1} << i;
    }
#endif
  }

  // The first stop at or behind `at`; the caller guarantees one (the sentinel).
  std::size_t next(const char* block, std::size_t at) {
    if (at - base >= STRETCH) find(block, at & ~(STRETCH - 1));
    std::uint64_t ahead = bits >> (at - base);
    if (ahead) return at + static_cast<std::size_t>(__builtin_ctzll(ahead));
    for (;;) {
      find(block, base + STRETCH);
      if (bits) return base + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
  }
};

// The next field taken whole from the bytes [position, valid) of a block, exactly as
// gather_field would gather it, without copying: the gathered bytes stand in the block
// unchanged. That is so for the common field, whose end (and, after a CR, the byte that
// decides the line end) lies inside the block and which holds no byte that gathering drops
// (NUL, LF, a CR behind an LF). For any other field it returns false and consumes nothing, and
// gather_field must read it from the same position.
//
// block[valid] must hold FIELD_SCAN_SENTINEL, with FIELD_SCAN_PADDING readable bytes from there;
// `stops` belongs to the block and is reset to FieldStops{} when the block is filled anew.
struct BlockField {
  std::string_view gathered;
  std::size_t next = 0;  // where the following read begins
};

inline bool gather_field_in_block(const char* block, std::size_t position, std::size_t valid,
                                  FieldStops& stops, BlockField& field) {
  const char* const end = block + valid;
  const char* p = block + position;
  while (*p == ' ') ++p;  // the sentinel stops this too
  const char* stop;
  const char* after;  // the comma or CR that ends the field, or the byte in front of the next
  if (*p != '"') {
    stop = block + stops.next(block, static_cast<std::size_t>(p - block));
    // An LF or NUL, the sentinel at the block's end included, needs the byte rules.
    if (static_cast<unsigned char>(*stop) <= '\n') return false;
    after = stop;
  } else {
    stop = static_cast<const char*>(std::memchr(p + 1, '"', end - p - 1));
    if (!stop || std::memchr(p + 1, '\0', stop - p - 1)) return false;
    after = stop + 1;
    while (*after == ' ') ++after;
    if (after == end) return false;
    if (*after != ',' && *after != '\r') --after;  // any other byte starts the next field
  }
  if (static_cast<std::size_t>(stop - p) >= GATHER_LIMIT) return false;
  if (*after == '\r') {
    if (after + 1 == end) return false;  // whether an LF follows is for the next block to say
    if (after[1] == '\n') ++after;
  }
  field.gathered = std::string_view(p, stop - p);
  field.next = static_cast<std::size_t>(after + 1 - block);
  return true;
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

}  // namespace de103::textio
