#include "conversion/name_column.h"

#include <array>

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
    if (!replaced) {
      cleaned += ' ';
      replaced = true;
    }
    start = high + 1;
  }
}

namespace {

// Two blanks and the longest dot leader.
constexpr auto LEADER = [] {
  std::array<char, 2 + NAME_LEADER_END> leader{};
  leader.fill('.');
  leader[0] = leader[1] = ' ';
  return leader;
}();

// Where the name breaks: at the first blank whose reach (the 1-based position of the next
// blank behind it, or the name's length) is NAME_WRAP_COLUMN or more. The reach of a blank is
// its successor's position, and blanks come in order, so that is the last blank in front of
// position NAME_WRAP_COLUMN - 1 (0-based), whose successor lies at or behind it or is missing,
// when the name is long enough; without such a blank, the first one behind.
std::size_t wrap_position(std::string_view name) {
  if (name.size() < NAME_WRAP_COLUMN) return std::string_view::npos;  // no reach gets there
  for (std::size_t i = NAME_WRAP_COLUMN - 1; i-- > 0;) {
    if (name[i] == ' ') return i;
  }
  return name.find(' ', NAME_WRAP_COLUMN - 1);
}

}  // namespace

void write_name_cell(textio::ColumnWriter& writer, std::string_view cleaned) {
  const std::size_t wrap = wrap_position(cleaned);
  std::string_view last_line = cleaned;
  if (wrap != std::string_view::npos) {
    writer.write_text(cleaned.substr(0, wrap));
    writer.end_line();
    last_line = cleaned.substr(wrap);
  }
  // Two blanks, then a dot for every line counter value up to the leader's end; the counter is
  // one more than the characters on the cell's last line.
  const std::size_t dots =
      last_line.size() < NAME_LEADER_END ? NAME_LEADER_END - last_line.size() : 0;
  writer.write_text(last_line);
  writer.write_text(std::string_view(LEADER.data(), 2 + dots));
}

}  // namespace de103::conversion
