#include "conversion/name_column.h"

namespace de103::conversion {

void clean_name(std::string_view name, std::string& cleaned) {
  cleaned.clear();
  bool replaced = false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) <= 127) {
      cleaned += c;
    } else if (!replaced) {
      cleaned += ' ';
      replaced = true;
    }
  }
}

void write_name_cell(textio::ColumnWriter& writer, std::string_view cleaned) {
  const std::size_t length = cleaned.size();
  // The line breaks at the first blank whose reach is far enough: the reach of a blank is the
  // (1-based) position of the next blank behind it, or the name's length.
  std::size_t wrap = std::string_view::npos;
  for (std::size_t blank = cleaned.find(' '); blank != std::string_view::npos;) {
    const std::size_t next = cleaned.find(' ', blank + 1);
    const std::size_t reach = next == std::string_view::npos ? length : next + 1;
    if (reach >= NAME_WRAP_COLUMN) {
      wrap = blank;
      break;
    }
    blank = next;
  }

  std::string_view last_line = cleaned;
  if (wrap != std::string_view::npos) {
    writer.write_text(cleaned.substr(0, wrap));
    writer.end_line();
    last_line = cleaned.substr(wrap);
  }
  // Two blanks, then a dot for every line counter value up to the leader's end; the counter is
  // one more than the characters on the cell's last line.
  static const std::string leader = "  " + std::string(NAME_LEADER_END, '.');
  const std::size_t dots =
      last_line.size() < NAME_LEADER_END ? NAME_LEADER_END - last_line.size() : 0;
  writer.write_text(last_line);
  writer.write_text(std::string_view(leader).substr(0, 2 + dots));
}

}  // namespace de103::conversion
