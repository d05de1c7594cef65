#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace de103::console {

// The text screen as the console sees it: a grid of cells, each a byte and an attribute, with
// the cursor. Lines 1 to H - 1 are the text area, where all output and scrolling happen; line H,
// the bottom line, is reserved. It does no I/O: a renderer brings a terminal up to date from it.
class ScreenModel {
 public:
  static constexpr std::uint8_t ATTRIBUTE = 0x07;  // light grey on black

  struct Cell {
    unsigned char byte = ' ';
    std::uint8_t attribute = ATTRIBUTE;
    bool operator==(const Cell&) const = default;
  };

  ScreenModel(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // 1-based; the column is width + 1 when the line is full.
  int cursor_line() const { return cursor_line_; }
  int cursor_column() const { return cursor_column_; }
  const Cell& cell(int line, int column) const {
    return cells_[static_cast<std::size_t>((line - 1) * width_ + (column - 1))];
  }

  // Every cell blank, the cursor at line 1, column 1.
  void clear();
  // The bytes of a text at the cursor, the control codes acting (bell, TAB, line ends, cursor
  // moves, clear); a full line goes on in column 1 of the next.
  void write(std::string_view text);
  void line_end();
  // Scrolls the text area up by `count` lines, as that many line ends on its last line would.
  void scroll_text_area(int count);
  // One cell of the text area, for the answer being typed: its byte shown as its glyph.
  void set_cell(int line, int column, unsigned char byte) {
    at(line, column) = Cell{byte, ATTRIBUTE};
  }
  void move_cursor(int line, int column);

  // Plain bytes written as a teletype does: CR to column 1, LF one line down, from the text
  // area's last line on into the bottom line, where the whole screen scrolls.
  void write_teletype(std::string_view bytes);

  // The bottom line's cells from column 1, the rest of the line blank.
  void set_bottom_line(std::string_view text);

  // Scrolls of the text area, and of the whole screen, since the counts were last taken: a
  // renderer replays them on the terminal instead of redrawing every line.
  int take_text_scrolls();
  int take_screen_scrolls();
  // Bells sounded since last taken.
  int take_bells();
  // Whether the screen was cleared since last asked.
  bool take_cleared();

 private:
  Cell& at(int line, int column) {
    return cells_[static_cast<std::size_t>((line - 1) * width_ + (column - 1))];
  }
  void put(unsigned char byte);
  // One byte of a text: a control code acts, any other byte is put at the cursor.
  void write_byte(unsigned char byte);
  void scroll(int first_line, int last_line);
  void blank_line(int line);

  int width_;
  int height_;
  std::vector<Cell> cells_;
  int cursor_line_ = 1;
  int cursor_column_ = 1;
  int text_scrolls_ = 0;
  int screen_scrolls_ = 0;
  int bells_ = 0;
  bool cleared_ = false;
  bool teletype_ = false;  // while write_teletype runs, the bottom line is part of the screen
};

}  // namespace de103::console
