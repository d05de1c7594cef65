/*
 * Carries the differences between a ScreenModel and the visible console over to the character
 * cells. The ShownScreen member tells which lines are in view, what has scrolled and which cells
 * are stale, while the code here turns its answers into clears, scrolls and puts. The cursor's
 * last place and shape are remembered, so a request that changes neither makes no call on the
 * console.
 */
#include "console/cell_screen_renderer.h"

#include "console/glyphs.h"

namespace de103::console {
namespace {

using CellCursor = platform::ScreenCells::Cursor;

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
  shown_.set_window(lines, columns);
}

void CellScreenRenderer::begin(const ScreenModel& model) {
  shown_.begin(model);
  set_cursor(CellCursor::hidden);
}

void CellScreenRenderer::move_cursor(int line, int column) {
  // This shortcut holds only while no other call moves the console's cursor, since the remembered
  // place is updated nowhere else.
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
  shown_.blank_lines();
}

void CellScreenRenderer::replay_scrolls(ScreenModel& model) {
  const int height = model.height();
  const ShownScreen::Scrolls scrolls = shown_.take_scrolls(model);
  if (scrolls.text > 0) cells_.scroll_up(1, height - 1, scrolls.text, ScreenModel::ATTRIBUTE);
  if (scrolls.screen > 0) cells_.scroll_up(1, height, scrolls.screen, ScreenModel::ATTRIBUTE);
}

void CellScreenRenderer::draw_run(const ScreenModel& model, int line, int first, int last) {
  // One put per run of cells of the same attribute.
  int start = first;
  // Both ends are inclusive. For cells 3 to 9 with one attribute in 3 to 5 and another in 6 to 9,
  // this makes two puts, at columns 3 and 6. The first cell matches its own attribute, so every
  // pass advances.
  while (start <= last) {
    const std::uint8_t attribute = model.cell(line, start).attribute;
    run_.clear();
    int column = start;
    for (; column <= last && model.cell(line, column).attribute == attribute; ++column) {
      run_ += glyph_code(model.cell(line, column).byte);
    }
    // The line is translated to the window, but the column is not, because the window begins at
    // the model's column 1.
    cells_.put(shown_.window_line(line), start, run_, attribute);
    start = column;
  }
}

void CellScreenRenderer::draw_changes(const ScreenModel& model) {
  shown_.draw_changes(model,
                      [&](int line, int first, int last) { draw_run(model, line, first, last); });
}

void CellScreenRenderer::render(ScreenModel& model, Cursor cursor) {
  // Hidden before the cells change, shown only once they have.
  if (cursor == Cursor::hidden) set_cursor(CellCursor::hidden);

  const ShownScreen::Place place = shown_.follow_cursor(model);
  // Blanking has to precede the scrolls and the changed runs, or it would wipe what they had just
  // put on the console.
  if (shown_.take_anew(model) != ShownScreen::Anew::no) blank_window();
  replay_scrolls(model);
  draw_changes(model);
  for (int bells = model.take_bells(); bells > 0; --bells) cells_.bell();

  move_cursor(place.line, place.column);
  if (cursor != Cursor::hidden) set_cursor(cell_cursor(cursor));
}

void CellScreenRenderer::end(const ScreenModel& model) {
  const ShownScreen::Place place = shown_.end_cursor(model);
  move_cursor(place.line, place.column);
  // If the shape was never changed, cursor_ still holds initial and this makes no call.
  set_cursor(CellCursor::initial);
}

}  // namespace de103::console
