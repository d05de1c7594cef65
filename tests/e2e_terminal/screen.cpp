/*
 * Turns the text of a tmux pane capture into a grid of cells that tests can search and compare.
 * Screen::parse reads the cursor and scroll region from the state line, then walks the captured
 * bytes once, carrying the current colours along and storing them with each character. The queries
 * read that finished grid through line() and text(), which clip to the screen, while attribute()
 * throws outside it. Comparison rests on padded(), since a captured line has its full width.
 */
#include "e2e_terminal/screen.h"

#include <sstream>
#include <stdexcept>

namespace de103::e2e_terminal {
namespace {

// An absent number counts as 0, as SGR has it: "1;;31" gives 1, 0, 31, and an empty list gives a
// single 0, so that a bare "ESC [ m" resets.
std::vector<int> parameters(std::string_view list) {
  std::vector<int> values;
  int value = 0;
  bool any = false;
  for (const char c : list) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {  // ';' or ':' separate the numbers
      values.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  values.push_back(any ? value : 0);
  return values;
}

// Applies one SGR sequence's parameters (the part between "ESC [" and "m").
void apply_rendition(std::string_view list, Attribute& attribute) {
  const std::vector<int> codes = parameters(list);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      attribute = Attribute{};
    } else if (code >= 30 && code <= 37) {
      attribute.foreground = code - 30;
    } else if (code >= 40 && code <= 47) {
      attribute.background = code - 40;
    } else if (code >= 90 && code <= 97) {
      attribute.foreground = code - 90 + 8;
    } else if (code >= 100 && code <= 107) {
      attribute.background = code - 100 + 8;
    } else if (code == 39) {
      attribute.foreground = Attribute::DEFAULT_COLOUR;
    } else if (code == 49) {
      attribute.background = Attribute::DEFAULT_COLOUR;
    } else if (code == 38 || code == 48) {
      int& colour = code == 38 ? attribute.foreground : attribute.background;
      // The index moves past the colour's own numbers so that they are not taken for codes: in
      // "38;5;1;44" the 1 is the palette index and the loop goes on with 44, the background.
      if (i + 2 < codes.size() && codes[i + 1] == 5) {
        colour = codes[i + 2];
        i += 2;
      } else if (i + 4 < codes.size() && codes[i + 1] == 2) {
        colour = Attribute::TRUE_COLOUR;
        i += 4;
      }
    } else {
      // The flag stays set until a code 0 resets the whole attribute.
      attribute.other = true;
    }
  }
}

std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

Screen Screen::parse(std::string_view state, std::string_view capture, int width, int height) {
  Screen screen;
  screen.width_ = width;
  screen.height_ = height;
  // Every cell starts as a blank in default colours, which is what remains where the capture has
  // no text.
  screen.lines_.assign(static_cast<std::size_t>(height),
                       std::vector<Cell>(static_cast<std::size_t>(width)));

  std::istringstream numbers{std::string(state)};
  int x = 0, y = 0, flag = 0, upper = 0, lower = 0;
  if (!(numbers >> x >> y >> flag >> upper >> lower)) {
    throw std::runtime_error("unreadable pane state: " + std::string(state));
  }
  screen.cursor_column_ = x + 1;
  screen.cursor_line_ = y + 1;
  screen.cursor_visible_ = flag != 0;
  screen.region_top_ = upper + 1;
  screen.region_bottom_ = lower + 1;

  // The renditions carry over from one captured line to the next.
  Attribute current;
  std::size_t line = 0;
  std::size_t column = 0;
  std::size_t i = 0;
  while (i < capture.size() && line < screen.lines_.size()) {
    const char c = capture[i];
    if (c == '\n') {
      ++line;
      column = 0;
      ++i;
      continue;
    }
    if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      // A control sequence ends at its first byte from 0x40 to 0x7E. Only those ending in "m"
      // change the colours; the others are skipped whole.
      while (end < capture.size() && !(static_cast<unsigned char>(capture[end]) >= 0x40 &&
                                       static_cast<unsigned char>(capture[end]) <= 0x7E)) {
        ++end;
      }
      if (end < capture.size() && capture[end] == 'm') {
        apply_rendition(capture.substr(i + 2, end - i - 2), current);
      }
      i = end + 1;
      continue;
    }
    // The limit keeps a character cut off by the end of the capture inside the text.
    const std::size_t length =
        std::min(utf8_length(static_cast<unsigned char>(c)), capture.size() - i);
    if (column < screen.lines_[line].size()) {
      screen.lines_[line][column] = Cell{std::string(capture.substr(i, length)), current};
    }
    ++column;
    i += length;
  }
  return screen;
}

std::string Screen::line(int number) const {
  return text(number, 1, width_);
}

std::string Screen::text(int line, int first, int count) const {
  std::string result;
  if (line < 1 || line > height_) return result;
  // Columns outside the screen are left out, so the result can be shorter than asked: on 80
  // columns, 5 characters from column 79 give 2.
  for (int column = first; column < first + count && column <= width_; ++column) {
    if (column >= 1) result += lines_[line - 1][column - 1].text;
  }
  return result;
}

const Attribute& Screen::attribute(int line, int column) const {
  return lines_.at(line - 1).at(column - 1).attribute;
}

// A match must lie within one line. As lines count from 1, callers test the first number against 0
// for "not found".
std::pair<int, int> Screen::find(std::string_view wanted) const {
  for (int line = 1; line <= height_; ++line) {
    const std::string shown = this->line(line);
    const std::size_t at = shown.find(wanted);
    if (at != std::string::npos) {
      // Count characters, not bytes, in front of the match.
      int column = 1;
      for (std::size_t i = 0; i < at; i += utf8_length(static_cast<unsigned char>(shown[i]))) {
        ++column;
      }
      return {line, column};
    }
  }
  return {0, 0};
}

bool Screen::shows(const std::vector<std::string>& expected, std::string_view masked) const {
  if (static_cast<int>(expected.size()) > height_) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::string shown = line(static_cast<int>(i) + 1);
    const std::string wanted = padded(expected[i], width_);
    // The masked text is overwritten with what is expected at the same place, so that the rest of
    // the line still has to match. Only its first occurrence in a line is treated so.
    if (const std::size_t at = masked.empty() ? std::string::npos : shown.find(masked);
        at != std::string::npos && wanted.size() >= at + masked.size()) {
      shown.replace(at, masked.size(), wanted, at, masked.size());
    }
    if (shown != wanted) return false;
  }
  return true;
}

std::string Screen::dump() const {
  std::ostringstream out;
  out << "cursor at line " << cursor_line_ << ", column " << cursor_column_
      << (cursor_visible_ ? " (visible)" : " (hidden)") << "; scroll region lines " << region_top_
      << " to " << region_bottom_ << "\n";
  for (int line = 1; line <= height_; ++line) {
    out << (line < 10 ? " " : "") << line << " |" << this->line(line) << "|\n";
  }
  return out.str();
}

// A longer text is returned uncut, so an expected line wider than the screen never matches in
// shows().
std::string padded(std::string_view text, int width) {
  std::string line(text);
  if (static_cast<int>(line.size()) < width) line.resize(static_cast<std::size_t>(width), ' ');
  return line;
}

}  // namespace de103::e2e_terminal
