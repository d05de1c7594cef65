#include "console/screen_renderer.h"

#include <algorithm>

#include "console/glyphs.h"

namespace de103::console {
namespace {

constexpr std::string_view ATTRIBUTE_07 = "\x1b[0;37;40m";
constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
constexpr std::string_view UNDERLINE_CURSOR = "\x1b[4 q";
constexpr std::string_view BLOCK_CURSOR = "\x1b[2 q";
constexpr std::string_view DEFAULT_CURSOR = "\x1b[0 q";
constexpr std::string_view WHOLE_SCREEN_REGION = "\x1b[r";
constexpr std::string_view INDEX = "\x1b" "D";
constexpr std::string_view RESET_ATTRIBUTES = "\x1b[0m";
constexpr std::string_view SAVE_CURSOR = "\x1b" "7";
constexpr std::string_view RESTORE_CURSOR = "\x1b" "8";

std::string text_area_region(int height) {
  return "\x1b[1;" + std::to_string(height - 1) + "r";
}

}  // namespace

std::string ScreenRenderer::restore_sequence() {
  // Resetting the scroll region moves the cursor home: it is saved and put back around that.
  std::string sequence(SAVE_CURSOR);
  sequence += WHOLE_SCREEN_REGION;
  sequence += RESTORE_CURSOR;
  sequence += RESET_ATTRIBUTES;
  sequence += DEFAULT_CURSOR;
  sequence += SHOW_CURSOR;
  return sequence;
}

void ScreenRenderer::move_to(int line, int column) {
  frame_ += "\x1b[" + std::to_string(line) + ";" + std::to_string(column) + "H";
}

void ScreenRenderer::set_window(int lines, int columns) {
  if (lines == window_lines_ && columns == window_columns_) return;
  window_lines_ = lines;
  window_columns_ = columns;
  window_changed_ = true;
}

void ScreenRenderer::begin(const ScreenModel& model) {
  window_lines_ = model.height();
  window_columns_ = model.width();
  shown_.assign(static_cast<std::size_t>(model.width() * model.height()), {});
  line_valid_.assign(static_cast<std::size_t>(model.height()), false);
  frame_ = HIDE_CURSOR;
  frame_ += ATTRIBUTE_07;
  frame_ += text_area_region(model.height());
  out_.write(frame_);
  frame_.clear();
}

void ScreenRenderer::replay_scrolls(ScreenModel& model) {
  const int width = model.width();
  const int height = model.height();
  auto shift_up = [&](int last_line, int count) {
    count = std::min(count, last_line);
    auto first = shown_.begin();
    std::copy(first + count * width, first + last_line * width, first);
    std::fill(first + (last_line - count) * width, first + last_line * width,
              ScreenModel::Cell{});
    for (int line = 0; line < last_line; ++line) {
      line_valid_[line] = line + count < last_line ? line_valid_[line + count] : true;
    }
  };
  if (const int scrolls = model.take_text_scrolls(); scrolls > 0) {
    move_to(height - 1, 1);
    for (int i = 0; i < std::min(scrolls, height - 1); ++i) frame_ += INDEX;
    shift_up(height - 1, scrolls);
  }
  if (const int scrolls = model.take_screen_scrolls(); scrolls > 0) {
    frame_ += WHOLE_SCREEN_REGION;
    move_to(height, 1);
    for (int i = 0; i < std::min(scrolls, height); ++i) frame_ += INDEX;
    frame_ += text_area_region(height);
    shift_up(height, scrolls);
  }
}

void ScreenRenderer::draw_changes(const ScreenModel& model) {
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
    move_to(line - top_ + 1, first);
    for (int column = first; column <= last; ++column) {
      const ScreenModel::Cell& cell = model.cell(line, column);
      frame_ += glyph(cell.byte, utf8_);
      shown[column - 1] = cell;
    }
    line_valid_[line - 1] = true;
  }
}

void ScreenRenderer::render(ScreenModel& model, Cursor cursor) {
  if (cursor_ != Cursor::hidden) frame_ += HIDE_CURSOR;

  // A cursor past the line's end is shown at the start of the next line.
  int line = model.cursor_line();
  int column = model.cursor_column();
  if (column > model.width()) {
    column = 1;
    line = std::min(line + 1, model.height());
  }
  const bool whole = holds_model(model);
  const int top = whole ? 1 : std::max(1, line - window_lines_ + 1);
  if (top != top_) {
    // Every line shown moves: the window is drawn anew.
    top_ = top;
    window_changed_ = true;
  }
  const bool cleared = model.take_cleared();
  if (cleared || window_changed_) {
    // A terminal keeps no scroll region through a change of its size.
    if (window_changed_) {
      frame_ += whole ? text_area_region(model.height()) : std::string(WHOLE_SCREEN_REGION);
    }
    frame_ += ATTRIBUTE_07;
    frame_ += "\x1b[2J";
    std::fill(line_valid_.begin(), line_valid_.end(), false);
    model.take_text_scrolls();
    model.take_screen_scrolls();
    window_changed_ = false;
  }
  if (whole) {
    replay_scrolls(model);
  } else {
    // What scrolled is drawn as the cells it changed.
    model.take_text_scrolls();
    model.take_screen_scrolls();
  }
  draw_changes(model);
  for (int bells = model.take_bells(); bells > 0; --bells) frame_ += '\a';

  move_to(line - top_ + 1, std::min(column, window_columns_));
  if (cursor != Cursor::hidden) {
    if (cursor != cursor_ || !shape_set_) {
      frame_ += cursor == Cursor::block ? BLOCK_CURSOR : UNDERLINE_CURSOR;
      shape_set_ = true;
    }
    frame_ += SHOW_CURSOR;
  }
  cursor_ = cursor;
  out_.write(frame_);
  frame_.clear();
}

void ScreenRenderer::end(const ScreenModel& model) {
  frame_ += WHOLE_SCREEN_REGION;
  const int line = std::clamp(model.cursor_line() - top_ + 1, 1, std::max(window_lines_, 1));
  const int column = std::min({model.cursor_column(), model.width(), std::max(window_columns_, 1)});
  move_to(line, column);
  frame_ += RESET_ATTRIBUTES;
  frame_ += DEFAULT_CURSOR;
  frame_ += SHOW_CURSOR;
  out_.write(frame_);
  frame_.clear();
}

}  // namespace de103::console
