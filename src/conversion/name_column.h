#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "textio/column_writer.h"

namespace de103::conversion {

inline constexpr int NAME_COLUMN_WIDTH = 40;
// A blank whose reach (the position of the next blank, or the name's length) is this or more
// breaks the line before it, once per name.
inline constexpr std::size_t NAME_WRAP_COLUMN = 35;
// The last value of the line counter for which a dot is written.
inline constexpr std::size_t NAME_LEADER_END = NAME_COLUMN_WIDTH - 4;

// The first byte above 127 of a name becomes a blank; every later one is dropped.
void clean_name(std::string_view name, std::string& cleaned);

// Whether clean_name would change the name: whether it holds a byte above 127.
inline bool needs_cleaning(std::string_view name) {
  constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + i, 8);
    if (word & HIGH_BITS) return true;
  }
  for (; i < name.size(); ++i) {
    if (static_cast<unsigned char>(name[i]) > 127) return true;
  }
  return false;
}

// Writes a cleaned name into the Name cell from column 2: broken once before a far-reaching
// word, then two blanks and a dot leader.
void write_name_cell(textio::ColumnWriter& writer, std::string_view cleaned);

}  // namespace de103::conversion
