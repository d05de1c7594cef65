#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "console/screen_model.h"

namespace de103::testing {

// What every ModelRenderer must show of a model, and the runs of changes that its tests put a
// model through.

// Where a window shows the model's cursor, in the model's lines and columns: behind a full line,
// in column 1 of the next, never below the bottom line.
inline std::pair<int, int> window_cursor(const console::ScreenModel& model) {
  if (model.cursor_column() > model.width()) {
    return {std::min(model.cursor_line() + 1, model.height()), 1};
  }
  return {model.cursor_line(), model.cursor_column()};
}

// The model's line that a window shows on its first line: 1 while the window holds the model
// or the line where the cursor shows, else the line that puts the cursor's line at the bottom.
inline int first_shown_line(const console::ScreenModel& model, int window_lines,
                            int window_columns) {
  const bool whole = window_lines >= model.height() && window_columns >= model.width();
  return whole ? 1 : std::max(1, window_cursor(model).first - window_lines + 1);
}

// A model of 20 x 8 with a text on every line, the bottom line included, and the cursor behind
// the text of line `cursor_line`.
inline void fill_lines(console::ScreenModel& model, int cursor_line) {
  for (int line = 1; line < model.height(); ++line) {
    model.move_cursor(line, 1);
    model.write("line " + std::to_string(line) + " " +
                std::string(12, static_cast<char>('a' + line)));
  }
  model.set_bottom_line("1       2       3   ");
  model.move_cursor(cursor_line, 9);
}

// One random change of a model of 9 x 5: texts with control codes, line ends, scrolls, a
// failure's report, the bottom line, clears, cells, cursor moves. below(n) draws from 0 to n - 1.
template <typename Below>
void change_at_random(console::ScreenModel& model, Below& below) {
  const std::string pieces[] = {"ab",   "WORD", "\xAE\x01\xDB", "\a",   "\t",
                                "\n",   "\r",   "\x1c",         "\x1d", "\x1e",
                                "\x1f", "\x0b", "0123456789abc"};
  switch (below(10)) {
    case 0:
    case 1:
    case 2: {
      std::string text;
      for (int i = below(4); i >= 0; --i) text += pieces[below(std::size(pieces))];
      model.write(text);
      break;
    }
    case 3:
      model.line_end();
      break;
    case 4:
      model.scroll_text_area(1 + below(6));
      break;
    case 5:
      model.write_teletype(below(2) ? "\r\nreport\r\n" : "\r\n*Break*");
      model.move_cursor(1 + below(4), 1 + below(10));
      break;
    case 6:
      model.set_bottom_line(below(2) ? "1       2" : "");
      break;
    case 7:
      if (below(4) == 0) model.write("\x0c");
      break;
    case 8:
      model.set_cell(1 + below(4), 1 + below(9), static_cast<unsigned char>(below(256)));
      break;
    case 9:
      model.move_cursor(1 + below(4), 1 + below(10));
      break;
  }
}

// One random change of a model of 9 x 6, or of its window's size: resize(lines, columns) gives
// the window a size, mostly smaller than the model, sometimes its own or larger.
template <typename Below, typename Resize>
void change_or_resize_at_random(console::ScreenModel& model, Below& below, Resize&& resize) {
  const std::string pieces[] = {"ab", "WORD", "\xAE\x01", "\t", "\n", "\r", "0123456789abc"};
  switch (below(7)) {
    case 0:
    case 1:
      model.write(pieces[below(std::size(pieces))]);
      break;
    case 2:
      model.line_end();
      break;
    case 3:
      model.write_teletype(below(2) ? "\r\nreport\r\n" : "\r\n*Break*");
      break;
    case 4:
      model.set_bottom_line(below(2) ? "1       2" : "");
      break;
    case 5:
      model.move_cursor(1 + below(5), 1 + below(10));
      break;
    case 6:
      resize(1 + below(8), 1 + below(12));
      break;
  }
}

}  // namespace de103::testing
