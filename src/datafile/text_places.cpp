#include "datafile/text_places.h"

#include <algorithm>
#include <iterator>

#include "datafile/places_table.h"

namespace de103::datafile {

int code_point_places(char32_t code_point) {
  if (code_point < 0x80) return code_point < 0x20 ? 0 : 1;
  const auto* const end = std::end(PLACES_RANGES);
  const auto* const range =
      std::upper_bound(std::begin(PLACES_RANGES), end, code_point,
                       [](char32_t point, const PlacesRange& r) { return point < r.first; });
  if (range == std::begin(PLACES_RANGES)) return 1;
  const PlacesRange& below = *std::prev(range);
  return code_point <= below.last ? below.places : 1;
}

TextUnit text_unit_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  if (lead < 0x80) return {1, lead < 0x20 ? 0 : 1};
  // The lead byte tells the length and the range of the byte behind it, which excludes
  // overlong forms, surrogates and code points above U+10FFFF; later bytes are 80h to BFh.
  std::size_t length;
  unsigned low = 0x80, high = 0xBF;
  char32_t point;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, 1};
  }
  if (text.size() - at < length) return {1, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned next = byte(at + i);
    if (next < low || next > high) return {1, 1};
    low = 0x80;
    high = 0xBF;
    point = point << 6 | (next & 0x3F);
  }
  return {length, code_point_places(point)};
}

std::size_t mixed_text_places(std::string_view text) {
  std::size_t places = 0;
  for (std::size_t at = 0; at < text.size();) {
    // The runs of plain bytes a word at a time.
    if (at + 8 <= text.size() && is_plain_ascii(text.data() + at, 8)) {
      places += 8;
      at += 8;
      continue;
    }
    const TextUnit unit = text_unit_at(text, at);
    places += static_cast<std::size_t>(unit.places);
    at += unit.bytes;
  }
  return places;
}

}  // namespace de103::datafile
