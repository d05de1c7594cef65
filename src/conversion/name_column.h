#pragma once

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

// Writes a cleaned name into the Name cell from column 2: broken once before a far-reaching
// word, then two blanks and a dot leader.
void write_name_cell(textio::ColumnWriter& writer, std::string_view cleaned);

}  // namespace de103::conversion
