#include "console/cell_screen_renderer.h"

#include <algorithm>

#include "console/glyphs.h"

namespace de103::console {
namespace {

using CellCursor = platform::ScreenCells::Cursor;

constexpr ScreenModel::Cell BLANK{};

CellCursor cell_cursor(ModelRenderer::Cursor cursor) {
  switch (cursor) {
    case ModelRenderer::Cursor::underline:
      return CellCursor::underline;
    case ModelRenderer::Cursor::block:
      return CellCursor::half_block;
    case ModelRenderer::Cursor::hidden:
      break;
  }
  return CellCursor::hidden;
}

}  // namespace

void CellScreenRenderer::set_window(int lines, int columns) {
  if (lines == window_lines_ && columns == window_columns_) return;
  window_lines_ = lines;
  window_columns_ = columns;
  window_changed_ = true;
}

void CellScreenRenderer::begin(const ScreenModel& model) {
  window_lines_ = model.height();
  window_columns_ = model.width();
  shown_.assign(static_cast<std::size_t>(model.width() * model.height()), BLANK);
  line_valid_.assign(static_cast<std::size_t>(model.height()), false);
  set_cursor(CellCursor::hidden);
}

void CellScreenRenderer::move_cursor(int line, int column) {
  if (line == cursor_line_ && column == cursor_column_) return;
  cells_.move_cursor(line, column);
  cursor_line_ = line;
  cursor_column_ = column;
}

void CellScreenRenderer::set_cursor(CellCursor cursor) {
  if (cursor == cursor_) return;
  cells_.set_cursor(cursor);
  cursor_ = cursor;
}

void CellScreenRenderer::blank_window() {
  // Every cell of the window is known then: blank.
  cells_.clear(ScreenModel::ATTRIBUTE);
  std::fill(shown_.begin(), shown_.end(), BLANK);
  std::fill(line_valid_.begin(), line_valid_.end(), true);
}

void CellScreenRenderer::shift_shown_up(int width, int last_line, int count) {
  count = std::min(count, last_line);
  const auto first = shown_.begin();
  std::copy(first + count * width, first + last_line * width, first);
  std::fill(first + (last_line - count) * width, first + last_line * width, BLANK);
  for (int line = 0; line < last_line; ++line) {
    line_valid_[line] = line + count < last_line ? line_valid_[line + count] : true;
  }
}

void CellScreenRenderer::replay_scrolls(ScreenModel& model) {
  const int height = model.height();
  if (const int scrolls = model.take_text_scrolls(); scrolls > 0) {
    const int count = std::min(scrolls, height - 1);
    cells_.scroll_up(1, height - 1, count, ScreenModel::ATTRIBUTE);
    shift_shown_up(model.width(), height - 1, count);
  }
  if (const int scrolls = model.take_screen_scrolls(); scrolls > 0) {
    const int count = std::min(scrolls, height);
    cells_.scroll_up(1, height, count, ScreenModel::ATTRIBUTE);
    shift_shown_up(model.width(), height, count);
  }
}

void CellScreenRenderer::draw_run(const ScreenModel& model, int line, int first, int last) {
  // One put per run of cells of the same attribute.
  int start = first;
  while (start <= last) {
    const std::uint8_t attribute = model.cell(line, start).attribute;
    run_.clear();
    int column = start;
    for (; column <= last && model.cell(line, column).attribute == attribute; ++column) {
      run_ += glyph_code(model.cell(line, column).byte);
    }
    cells_.put(line - top_ + 1, start, run_, attribute);
    start = column;
  }
}

void CellScreenRenderer::draw_changes(const ScreenModel& model) {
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
    draw_run(model, line, first, last);
    std::copy(&model.cell(line, first), &model.cell(line, last) + 1, shown + (first - 1));
    line_valid_[line - 1] = true;
  }
}

void CellScreenRenderer::render(ScreenModel& model, Cursor cursor) {
  // Hidden before the cells change, shown only once they have.
  if (cursor == Cursor::hidden) set_cursor(CellCursor::hidden);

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
    top_ = top;
    window_changed_ = true;
  }
  if (model.take_cleared() || window_changed_) {
    blank_window();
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
  for (int bells = model.take_bells(); bells > 0; --bells) cells_.bell();

  move_cursor(line - top_ + 1, std::min(column, window_columns_));
  if (cursor != Cursor::hidden) set_cursor(cell_cursor(cursor));
}

void CellScreenRenderer::end(const ScreenModel& model) {
  const int line = std::clamp(model.cursor_line() - top_ + 1, 1, std::max(window_lines_, 1));
  const int column = std::min({model.cursor_column(), model.width(), std::max(window_columns_, 1)});
  move_cursor(line, column);
  set_cursor(CellCursor::initial);
}

}  // namespace de103::console
