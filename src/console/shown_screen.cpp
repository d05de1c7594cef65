/*
 * Works out what a render has to draw by keeping a copy of the cells the device shows, with a flag
 * per line telling whether that copy can be relied on. follow_cursor() belongs before take_anew(),
 * since a move of the lines shown sets window_changed_, which take_anew() uses up. take_anew() in
 * turn goes before take_scrolls(), because it discards scroll counts that a full redraw makes
 * pointless.
 */
#include "console/shown_screen.h"

#include <algorithm>

namespace de103::console {

void ShownScreen::begin(const ScreenModel& model) {
  window_lines_ = model.height();
  window_columns_ = model.width();
  shown_.assign(static_cast<std::size_t>(model.width() * model.height()), {});
  line_valid_.assign(static_cast<std::size_t>(model.height()), false);
}

void ShownScreen::set_window(int lines, int columns) {
  if (lines == window_lines_ && columns == window_columns_) return;
  window_lines_ = lines;
  window_columns_ = columns;
  window_changed_ = true;
}

ShownScreen::Place ShownScreen::follow_cursor(const ScreenModel& model) {
  int line = model.cursor_line();
  int column = model.cursor_column();
  if (column > model.width()) {
    column = 1;
    line = std::min(line + 1, model.height());
  }
  const int top = holds_model(model) ? 1 : std::max(1, line - window_lines_ + 1);
  if (top != top_) {
    // Every line shown moves: the window is drawn anew.
    top_ = top;
    window_changed_ = true;
  }
  return {window_line(line), std::min(column, window_columns_)};
}

ShownScreen::Place ShownScreen::end_cursor(const ScreenModel& model) const {
  const int line = std::clamp(window_line(model.cursor_line()), 1, std::max(window_lines_, 1));
  // Unlike follow_cursor(), a cursor past the line's end stays on its line, at the last column.
  const int column = std::min({model.cursor_column(), model.width(), std::max(window_columns_, 1)});
  return {line, column};
}

ShownScreen::Anew ShownScreen::take_anew(ScreenModel& model) {
  const bool cleared = model.take_cleared();
  if (!cleared && !window_changed_) return Anew::no;
  const Anew anew = window_changed_ ? Anew::window_changed : Anew::cleared;
  // Left in the model, these counts would shift the freshly drawn cells at the next render.
  model.take_text_scrolls();
  model.take_screen_scrolls();
  window_changed_ = false;
  return anew;
}

void ShownScreen::forget_lines() {
  std::fill(line_valid_.begin(), line_valid_.end(), false);
}

void ShownScreen::blank_lines() {
  std::fill(shown_.begin(), shown_.end(), ScreenModel::Cell{});
  std::fill(line_valid_.begin(), line_valid_.end(), true);
}

ShownScreen::Scrolls ShownScreen::take_scrolls(ScreenModel& model) {
  const int text = model.take_text_scrolls();
  const int screen = model.take_screen_scrolls();
  // The counts are already taken here, so a window that grows later doesn't replay old scrolls.
  if (!holds_model(model)) return {};
  const int height = model.height();
  Scrolls scrolls;
  if (text > 0) {
    scrolls.text = std::min(text, height - 1);
    shift_up(model.width(), height - 1, scrolls.text);
  }
  if (screen > 0) {
    scrolls.screen = std::min(screen, height);
    shift_up(model.width(), height, scrolls.screen);
  }
  return scrolls;
}

void ShownScreen::shift_up(int width, int last_line, int count) {
  const auto first = shown_.begin();
  std::copy(first + count * width, first + last_line * width, first);
  std::fill(first + (last_line - count) * width, first + last_line * width, ScreenModel::Cell{});
  for (int line = 0; line < last_line; ++line) {
    // An unknown line stays unknown as it moves up; lines scrolled in are known to be blank.
    line_valid_[line] = line + count < last_line ? line_valid_[line + count] : true;
  }
}

}  // namespace de103::console
