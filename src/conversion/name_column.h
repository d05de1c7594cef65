#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datafile/byte_kernels.h"
#include "datafile/column_writer.h"
#include "datafile/text_places.h"

namespace de103::conversion {

inline constexpr int NAME_COLUMN_WIDTH = 40;
// A blank whose reach (the position of the next blank, or the name's length) is this or more
// breaks the line before it, once per name.
inline constexpr std::size_t NAME_WRAP_COLUMN = 35;
// The last value of the line counter for which a dot is written.
inline constexpr std::size_t NAME_LEADER_END = NAME_COLUMN_WIDTH - 4;

// The first byte above 127 of a name becomes a blank; every later one is dropped.
void clean_name(std::string_view name, std::string& cleaned);

// Whether clean_name would change the name: whether it holds a byte above 127. The name has
// ColumnWriter::READ_AHEAD readable bytes behind it, and is looked at 32 bytes at a time.
template <datafile::ByteKernel Kernel = datafile::DefaultByteKernel>
inline bool needs_cleaning(std::string_view name) {
  static_assert(datafile::ColumnWriter::READ_AHEAD >= 32);
  const std::size_t n = name.size();
  for (std::size_t i = 0; i < n; i += 32) {
    std::uint32_t high = Kernel::high_bytes_32(name.data() + i);
    if (n - i < 32) high &= (std::uint32_t{1} << (n - i)) - 1;  // only the name's own bytes
    if (high != 0) return true;
  }
  return false;
}

// Where the name breaks: at the first blank whose reach (the 1-based position of the next
// blank behind it, or the name's length) is NAME_WRAP_COLUMN or more. The reach of a blank is
// its successor's position, and blanks come in order, so that is the last blank in front of
// position NAME_WRAP_COLUMN - 1 (0-based), whose successor lies at or behind it or is missing,
// when the name is long enough; without such a blank, the first one behind.
template <datafile::ByteKernel Kernel = datafile::DefaultByteKernel>
inline std::size_t name_wrap_position(std::string_view name) {
  if (name.size() < NAME_WRAP_COLUMN) return std::string_view::npos;  // no reach gets there
  // The blanks among the first NAME_WRAP_COLUMN - 1 = 34 bytes: the last 32 of them at once.
  static_assert(NAME_WRAP_COLUMN - 1 == 34);
  const std::uint32_t blanks = Kernel::blanks_32(name.data() + 2);
  if (blanks) return 2 + 31 - static_cast<std::size_t>(__builtin_clz(blanks));
  if (name[1] == ' ') return 1;
  if (name[0] == ' ') return 0;
  return name.find(' ', NAME_WRAP_COLUMN - 1);
}

// Two blanks and the longest dot leader, with the writer's read-ahead behind it.
inline constexpr char NAME_LEADER[2 + NAME_LEADER_END + datafile::ColumnWriter::READ_AHEAD] =
    "  ....................................";
static_assert(NAME_LEADER[2 + NAME_LEADER_END - 1] == '.' && NAME_LEADER[2 + NAME_LEADER_END] == 0);

// The Name cell through any writer that offers write_readable_text, write_printable_text and
// end_line. The cleaned name has ColumnWriter::READ_AHEAD readable bytes behind it.
template <datafile::ByteKernel Kernel = datafile::DefaultByteKernel, class Writer>
[[gnu::always_inline]] inline void put_name_cell(Writer& writer, std::string_view cleaned) {
  const std::size_t wrap = name_wrap_position<Kernel>(cleaned);
  std::string_view last_line = cleaned;
  if (wrap != std::string_view::npos) {
    writer.template write_readable_text<Kernel>(cleaned.substr(0, wrap));
    writer.end_line();
    last_line = cleaned.substr(wrap);
  }
  // Two blanks, then a dot for every line counter value up to the leader's end; the counter is
  // one more than the characters on the cell's last line.
  const std::size_t dots =
      last_line.size() < NAME_LEADER_END ? NAME_LEADER_END - last_line.size() : 0;
  writer.template write_readable_text<Kernel>(last_line);
  writer.write_printable_text(std::string_view(NAME_LEADER, 2 + dots));
}

// The bytes that the Name cell of a cleaned name writes, at most.
inline constexpr std::size_t NAME_CELL_EXTRA = 2 + 2 + NAME_LEADER_END;

// A name read as UTF-8, measured in places: where it breaks (a byte position, npos for none),
// by the rules above with every position and length counted in the places of the characters in
// front of it, and the places of the cell's last line, its break blank included. Only the byte
// 20h is a blank.
struct NameLines {
  std::size_t wrap;
  std::size_t last_line_places;
};
NameLines name_lines_in_places(std::string_view name);

// The Name cell of a name read as UTF-8, not cleaned, its break and leader measured in places;
// through a writer that counts in places. A name of plain ASCII is the cell above.
template <datafile::ByteKernel Kernel = datafile::DefaultByteKernel, class Writer>
[[gnu::always_inline]] inline void put_name_cell_in_places(Writer& writer, std::string_view name) {
  if (datafile::is_plain_ascii(name.data(), name.size())) [[likely]] {
    put_name_cell<Kernel>(writer, name);
    return;
  }
  const NameLines lines = name_lines_in_places(name);
  std::string_view last_line = name;
  if (lines.wrap != std::string_view::npos) {
    writer.write_text(name.substr(0, lines.wrap));
    writer.end_line();
    last_line = name.substr(lines.wrap);
  }
  const std::size_t dots =
      lines.last_line_places < NAME_LEADER_END ? NAME_LEADER_END - lines.last_line_places : 0;
  writer.write_text(last_line);
  writer.write_printable_text(std::string_view(NAME_LEADER, 2 + dots));
}

// Writes a cleaned name into the Name cell from column 2: broken once before a far-reaching
// word, then two blanks and a dot leader, through the writer's ordinary operations (which need
// no readable bytes behind the name). A failure of the writer is told at `where`.
void write_name_cell(datafile::ColumnWriter& writer, std::string_view cleaned,
                     const run::CallSite& where = run::CallSite::current());
// write_name_cell for a name read as UTF-8, through a writer that measures in places.
void write_name_cell_in_places(datafile::ColumnWriter& writer, std::string_view name,
                               const run::CallSite& where = run::CallSite::current());

}  // namespace de103::conversion
