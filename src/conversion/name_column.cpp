#include "conversion/name_column.h"

namespace de103::conversion {

void clean_name(std::string_view name, std::string& cleaned) {
  cleaned.clear();
  bool replaced = false;
  // The runs of bytes up to 127 are kept whole.
  for (std::size_t start = 0; start < name.size();) {
    std::size_t high = start;
    while (high < name.size() && static_cast<unsigned char>(name[high]) <= 127) ++high;
    cleaned.append(name.substr(start, high - start));
    if (high == name.size()) break;
    // The flag lasts for the whole name, not for one run: with h for a high byte, "AhBhC" becomes
    // "A BC".
    if (!replaced) {
      cleaned += ' ';
      replaced = true;
    }
    start = high + 1;
  }
}

NameLines name_lines_in_places(std::string_view name) {
  // The places in front of each character; a blank's position is one more.
  const std::size_t length = datafile::text_places(name);
  std::size_t place = 0;
  // The blank in front of the one looked at, and its position.
  std::size_t blank = std::string_view::npos, blank_position = 0;
  for (std::size_t at = 0; at < name.size();) {
    if (name[at] == ' ') {
      // The reach of the blank in front is this blank's position.
      if (blank != std::string_view::npos && place + 1 >= NAME_WRAP_COLUMN) {
        return {blank, length - (blank_position - 1)};
      }
      blank = at;
      blank_position = place + 1;
    }
    const datafile::TextUnit unit = datafile::text_unit_at(name, at);
    place += static_cast<std::size_t>(unit.places);
    at += unit.bytes;
  }
  // The last blank reaches the name's length.
  if (blank != std::string_view::npos && length >= NAME_WRAP_COLUMN) {
    return {blank, length - (blank_position - 1)};
  }
  return {std::string_view::npos, length};
}

void write_name_cell(datafile::ColumnWriter& writer, std::string_view cleaned,
                     const run::CallSite& where) {
  datafile::ColumnWriter::At at(writer, where);
  put_name_cell(at, cleaned);
}

void write_name_cell_in_places(datafile::ColumnWriter& writer, std::string_view name,
                               const run::CallSite& where) {
  datafile::ColumnWriter::At at(writer, where);
  put_name_cell_in_places(at, name);
}

}  // namespace de103::conversion
