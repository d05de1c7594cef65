#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace de103::e2e_terminal {

// The colours of one cell as the terminal emulator holds them. A colour is a palette index
// (0 to 255, 0 to 7 being the eight basic colours of SGR 30-37 and 40-47), DEFAULT_COLOUR for
// the emulator's own default, or TRUE_COLOUR for a 24-bit colour.
struct Attribute {
  static constexpr int DEFAULT_COLOUR = -1;
  static constexpr int TRUE_COLOUR = -2;
  int foreground = DEFAULT_COLOUR;
  int background = DEFAULT_COLOUR;
  bool other = false;  // bold, underline, reverse or any other rendition in effect

  bool operator==(const Attribute&) const = default;
};

inline constexpr int BLACK = 0;
inline constexpr int LIGHT_GREY = 7;

// One capture of a pane: every cell's text (one character, UTF-8) and attribute, the cursor and
// the scroll region. Lines and columns are counted from 1.
class Screen {
 public:
  // `capture` is the output of `capture-pane -p -e -N`; `state` is the line
  // "cursor_x cursor_y cursor_flag scroll_region_upper scroll_region_lower" from `display -p`.
  static Screen parse(std::string_view state, std::string_view capture, int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // The whole line, `width()` characters, trailing blanks included.
  std::string line(int number) const;
  // Characters `first` to `first + count - 1` of a line.
  std::string text(int line, int first, int count) const;
  const Attribute& attribute(int line, int column) const;

  int cursor_line() const { return cursor_line_; }
  int cursor_column() const { return cursor_column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int region_top() const { return region_top_; }
  int region_bottom() const { return region_bottom_; }

  // Where `text` first stands on the screen (line, column), or {0, 0}.
  std::pair<int, int> find(std::string_view text) const;

  // Whether lines 1, 2, ... show `lines` exactly, each filled with blanks to the width; lines
  // beyond the list are not compared. Where the screen shows `masked`, those cells match
  // anything.
  bool shows(const std::vector<std::string>& lines, std::string_view masked = {}) const;

  // The screen as a framed listing with the cursor, for failure messages.
  std::string dump() const;

  // Every cell, with its colours, and the cursor and the scroll region the same.
  bool operator==(const Screen&) const = default;

 private:
  struct Cell {
    std::string text = " ";
    Attribute attribute;
    bool operator==(const Cell&) const = default;
  };

  int width_ = 0;
  int height_ = 0;
  std::vector<std::vector<Cell>> lines_;
  int cursor_line_ = 0;
  int cursor_column_ = 0;
  bool cursor_visible_ = false;
  int region_top_ = 0;
  int region_bottom_ = 0;
};

// For test failures: the screen's listing.
inline void PrintTo(const Screen& screen, std::ostream* os) {
  *os << "\n" << screen.dump();
}

// `text` followed by blanks up to `width` characters (an ASCII text).
std::string padded(std::string_view text, int width = 80);

}  // namespace de103::e2e_terminal
