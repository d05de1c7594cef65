#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/glyphs.h"
#include "console/screen_model.h"
#include "platform/terminal.h"

namespace de103::testing {

// A console's screen buffer in memory, as a Windows console holds it: every cell a UTF-16
// character and an attribute, the window's size, the cursor's place, shape and visibility, and
// the bells. Every call is counted. A call outside the window, which a real console clips or
// refuses, is noted as a fault.
class ConsoleCells final : public platform::ScreenCells {
 public:
  static constexpr std::uint8_t USERS_ATTRIBUTE = 0x1E;  // yellow on blue, before the run

  struct Cell {
    char16_t character;
    std::uint8_t attribute;
    bool operator==(const Cell&) const = default;
  };

  // The window as the user left it before the run: every cell `fill`, in the user's colours,
  // the cursor a visible underline in line 1, column 1.
  ConsoleCells(int columns, int lines, char16_t fill = u'#') { resize(columns, lines, fill); }

  // The window takes a new size, showing `fill` everywhere for the renderer to draw over.
  void resize(int columns, int lines, char16_t fill = u'~') {
    columns_ = columns;
    lines_ = lines;
    cells_.assign(static_cast<std::size_t>(columns * lines), Cell{fill, USERS_ATTRIBUTE});
    line_ = std::min(line_, lines);
    column_ = std::min(column_, columns);
  }

  void put(int line, int column, std::u16string_view characters, std::uint8_t attribute) override {
    ++calls_;
    ++puts_;
    const int last = column + static_cast<int>(characters.size()) - 1;
    if (characters.empty() || !inside(line, column) || !inside(line, last)) {
      fault("put outside the window: line " + std::to_string(line) + ", columns " +
            std::to_string(column) + " to " + std::to_string(last));
      return;
    }
    for (const char16_t character : characters) at(line, column++) = Cell{character, attribute};
  }

  void scroll_up(int first_line, int last_line, int count, std::uint8_t attribute) override {
    ++calls_;
    scrolls_.push_back({first_line, last_line, count});
    if (first_line < 1 || last_line > lines_ || first_line > last_line || count < 1 ||
        count > last_line - first_line + 1) {
      fault("scroll of lines " + std::to_string(first_line) + " to " + std::to_string(last_line) +
            " by " + std::to_string(count));
      return;
    }
    const auto line_start = [&](int line) { return cells_.begin() + (line - 1) * columns_; };
    std::copy(line_start(first_line + count), line_start(last_line + 1), line_start(first_line));
    std::fill(line_start(last_line - count + 1), line_start(last_line + 1), Cell{u' ', attribute});
  }

  void clear(std::uint8_t attribute) override {
    ++calls_;
    std::fill(cells_.begin(), cells_.end(), Cell{u' ', attribute});
  }

  void move_cursor(int line, int column) override {
    ++calls_;
    if (!inside(line, column)) {
      fault("cursor outside the window: " + std::to_string(line) + "," + std::to_string(column));
      return;
    }
    line_ = line;
    column_ = column;
  }

  void set_cursor(Cursor cursor) override {
    ++calls_;
    cursor_ = cursor;
  }

  void bell() override {
    ++calls_;
    ++bells_;
  }

  int columns() const { return columns_; }
  int lines() const { return lines_; }
  const Cell& cell(int line, int column) const {
    return cells_[static_cast<std::size_t>((line - 1) * columns_ + column - 1)];
  }
  int cursor_line() const { return line_; }
  int cursor_column() const { return column_; }
  Cursor cursor() const { return cursor_; }
  bool cursor_visible() const { return cursor_ != Cursor::hidden; }
  int bells() const { return bells_; }
  int calls() const { return calls_; }
  int puts() const { return puts_; }
  struct Scroll {
    int first_line;
    int last_line;
    int count;
    bool operator==(const Scroll&) const = default;
  };
  const std::vector<Scroll>& scrolls() const { return scrolls_; }
  const std::vector<std::string>& faults() const { return faults_; }

  // The cells that differ from the model's lines first_line on, from the window's line 1: the
  // glyph or an attribute other than 07h, at most a few; empty when the window shows them.
  // Cells of the window beyond the model must be blank.
  std::string differences(const console::ScreenModel& model, int first_line = 1) const {
    std::string found;
    int count = 0;
    for (int line = 1; line <= lines_; ++line) {
      const int model_line = first_line + line - 1;
      for (int column = 1; column <= columns_; ++column) {
        const bool in_model = model_line <= model.height() && column <= model.width();
        const char16_t expected =
            in_model ? console::glyph_code(model.cell(model_line, column).byte) : u' ';
        const Cell& shown = cell(line, column);
        if (shown == Cell{expected, console::ScreenModel::ATTRIBUTE}) continue;
        if (++count > 5) return found + " ...";
        found += " line " + std::to_string(line) + " column " + std::to_string(column) +
                 ": shows U+" + hex(shown.character) + " in " + hex(shown.attribute) + " for U+" +
                 hex(expected) + ";";
      }
    }
    return found;
  }

  // The characters of a line that are ASCII, others as "?", trailing blanks cut.
  std::string line_text(int line) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
      const char16_t character = cell(line, column).character;
      text += character < 0x80 ? static_cast<char>(character) : '?';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

 private:
  static std::string hex(unsigned value) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) text += DIGITS[(value >> shift) & 15];
    return text;
  }
  bool inside(int line, int column) const {
    return line >= 1 && line <= lines_ && column >= 1 && column <= columns_;
  }
  Cell& at(int line, int column) {
    return cells_[static_cast<std::size_t>((line - 1) * columns_ + column - 1)];
  }
  void fault(std::string what) { faults_.push_back(std::move(what)); }

  int columns_ = 0;
  int lines_ = 0;
  std::vector<Cell> cells_;
  int line_ = 1;
  int column_ = 1;
  Cursor cursor_ = Cursor::initial;
  int bells_ = 0;
  int calls_ = 0;
  int puts_ = 0;
  std::vector<Scroll> scrolls_;
  std::vector<std::string> faults_;
};

}  // namespace de103::testing
