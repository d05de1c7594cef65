#pragma once

#include <algorithm>
#include <vector>

#include "console/screen_model.h"

namespace de103::console {

// What a device shows of a ScreenModel, and where its window stands: the bookkeeping that a
// ModelRenderer keeps whatever it speaks to. It holds the cells the device shows (by the model's
// line, while a line is known), the window's size and the model's line at the window's top, and
// tells what a render must draw: the whole window anew after a clear or a change of the window,
// the scrolls to replay while the window holds the model, and the columns of each line that
// differ from what the device shows.
class ShownScreen {
 public:
  // A place in the window: its line and column, from 1.
  struct Place {
    int line;
    int column;
  };
  // Why the whole window is drawn anew.
  enum class Anew { no, cleared, window_changed };
  // The scrolls that the device replays: of the text area (lines 1 to H - 1) and of the whole
  // screen, each at most the lines it moves.
  struct Scrolls {
    int text = 0;
    int screen = 0;
  };

  // The window of the model's size, every cell blank and every line unknown.
  void begin(const ScreenModel& model);
  // The window as it is now; a change of its size draws it anew at the next render.
  void set_window(int lines, int columns);
  void draw_all_next() { window_changed_ = true; }

  int window_lines() const { return window_lines_; }
  int window_columns() const { return window_columns_; }
  // Whether the window holds the whole model (which then stands at its top left).
  bool holds_model(const ScreenModel& model) const {
    return window_lines_ >= model.height() && window_columns_ >= model.width();
  }
  // The window's line that shows the model's line.
  int window_line(int line) const { return line - top_ + 1; }

  // Where the window shows the model's cursor: a cursor past the line's end at the start of the
  // next line (never below the model's last). In a window smaller than the model the lines
  // shown follow it, so that its line stays in sight; a move of them draws the window anew.
  Place follow_cursor(const ScreenModel& model);
  // Where the device's cursor is left at the end: the model's cursor, within the window.
  Place end_cursor(const ScreenModel& model) const;

  // Takes the model's clear; where the window must be drawn anew, says why, and drops the
  // scrolls that the drawing makes needless. The device then clears its window, and says what
  // its lines show: forget_lines() or blank_lines().
  Anew take_anew(ScreenModel& model);
  // Every line of the window unknown: each is drawn whole at the next draw_changes().
  void forget_lines();
  // Every line of the window blank and known.
  void blank_lines();

  // Takes the model's scrolls: while the window holds the model, the cells shown move with
  // them and the device replays them; in a smaller window they are drawn as the cells they
  // changed, and none is returned.
  Scrolls take_scrolls(ScreenModel& model);

  // Calls draw(line, first, last) for each of the model's lines in the window that is unknown or
  // differs from what is shown, with the first and last column (within the window) to draw:
  // the whole line where it is unknown, else from its first to its last changed cell. What is
  // drawn is shown then.
  template <typename Draw>
  void draw_changes(const ScreenModel& model, Draw&& draw);

 private:
  void shift_up(int width, int last_line, int count);

  std::vector<ScreenModel::Cell> shown_;  // what the window shows, by the model's line
  std::vector<bool> line_valid_;          // false where the device's line is unknown
  int window_lines_ = 0;
  int window_columns_ = 0;
  bool window_changed_ = false;
  int top_ = 1;  // the model's line shown on the window's first line
};

template <typename Draw>
void ShownScreen::draw_changes(const ScreenModel& model, Draw&& draw) {
  const int width = model.width();
  const int columns = std::min(width, window_columns_);
  const int last_line = std::min(model.height(), top_ + window_lines_ - 1);
  for (int line = top_; line <= last_line; ++line) {
    auto shown = shown_.begin() + (line - 1) * width;
    int first = 1;
    int last = columns;
    if (line_valid_[line - 1]) {
      while (first <= columns && shown[first - 1] == model.cell(line, first)) ++first;
      if (first > columns) continue;
      while (shown[last - 1] == model.cell(line, last)) --last;
    }
    // Never past the window's last column: a terminal would wrap the rest onto the next line.
    draw(line, first, last);
    std::copy(&model.cell(line, first), &model.cell(line, last) + 1, shown + (first - 1));
    line_valid_[line - 1] = true;
  }
}

}  // namespace de103::console
