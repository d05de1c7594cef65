#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace de103::datafile {

// How the report's measures count a text: in bytes, as the provider's files are read, or in
// the places that its characters take when the report is read as UTF-8.
enum class TextMeasure { bytes, places };

// The places that a code point takes (places_table.h): 2 for East Asian wide and fullwidth
// characters, 0 for combining marks, zero-width characters and the control characters, 1 for
// the rest.
int code_point_places(char32_t code_point);

// One character of a text read as UTF-8: a code point's whole encoding, or one byte that is not
// part of a valid one (which takes one place, and is kept as it is).
struct TextUnit {
  std::size_t bytes;
  int places;
};
// The character that begins at byte `at` of `text`.
TextUnit text_unit_at(std::string_view text, std::size_t at);

namespace places_detail {
inline constexpr std::uint64_t ONES = 0x0101010101010101;
// Non-zero exactly when a byte of the word is below 20h or above 7Fh.
inline std::uint64_t outside(std::uint64_t w) {
  return (((w - 0x20 * ONES) & ~w) | w) & 0x80 * ONES;
}
inline std::uint64_t load8(const char* from) {
  std::uint64_t word;
  std::memcpy(&word, from, 8);
  return word;
}
}  // namespace places_detail

// Whether every one of the n bytes from p lies from 20h to 7Fh, where a byte is a character of
// one place, in bytes and in places alike; reads none behind them.
inline bool is_plain_ascii(const char* p, std::size_t n) {
  using places_detail::load8;
  using places_detail::ONES;
  using places_detail::outside;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (outside(load8(p + i))) return false;
    }
    return outside(load8(p + n - 8)) == 0;
  }
  if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    return outside(head | std::uint64_t{tail} << 32) == 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(p[i]);
    if (byte < 0x20 || byte > 0x7F) return false;
  }
  return true;
}

// is_plain_ascii for a text with at least 8 readable bytes behind it (as the reader's values
// have): whole words, the last one's bytes behind the text taken as blanks, without a branch
// for a short text.
inline bool is_plain_ascii_read_ahead(const char* p, std::size_t n) {
  using places_detail::load8;
  using places_detail::ONES;
  using places_detail::outside;
  std::uint64_t found = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) found |= outside(load8(p + i));
  if (i < n) {
    const std::uint64_t own = ~std::uint64_t{0} >> (64 - 8 * (n - i));  // little-endian
    found |= outside((load8(p + i) & own) | (0x20 * ONES & ~own));
  }
  return found == 0;
}

// The places of a text that holds a byte outside 20h to 7Fh.
std::size_t mixed_text_places(std::string_view text);

// The places of a text read as UTF-8; a text of plain ASCII is its bytes.
inline std::size_t text_places(std::string_view text) {
  if (is_plain_ascii(text.data(), text.size())) [[likely]]
    return text.size();
  return mixed_text_places(text);
}

}  // namespace de103::datafile
