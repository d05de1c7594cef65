#pragma once

#include <string>

#include "console/model_renderer.h"
#include "console/screen_model.h"
#include "console/shown_screen.h"
#include "platform/terminal.h"

namespace de103::console {

// Brings a console of character cells up to date from a ScreenModel, by the rules of
// ScreenRenderer: the cells that changed written as runs along their line, each byte shown as
// its glyph of the DOS screen (UTF-16); the text area's scrolls replayed as scrolls of lines 1 to
// H - 1, those of the whole screen (a failure report) as scrolls of lines 1 to H; the bottom line
// written like any other; the bells sounded. The cursor is hidden while the run works, an
// underline with the insert flag false and a half-height block with it true, and is given back
// with the shape it had before.
//
// In a window smaller than the model it shows the model's columns 1 to the window's width and,
// where the cursor's line would lie below the window, the lines that end with it; each change of
// the window, and each move of the lines shown, blanks it and draws it anew.
class CellScreenRenderer final : public ModelRenderer {
 public:
  explicit CellScreenRenderer(platform::ScreenCells& cells) : cells_(cells) {}

  void begin(const ScreenModel& model) override;
  void render(ScreenModel& model, Cursor cursor) override;
  void set_window(int lines, int columns) override;
  void draw_all_next() override { shown_.draw_all_next(); }
  void end(const ScreenModel& model) override;

 private:
  void blank_window();
  void replay_scrolls(ScreenModel& model);
  void draw_changes(const ScreenModel& model);
  void draw_run(const ScreenModel& model, int line, int first, int last);
  void move_cursor(int line, int column);
  void set_cursor(platform::ScreenCells::Cursor cursor);

  platform::ScreenCells& cells_;
  ShownScreen shown_;
  std::u16string run_;
  platform::ScreenCells::Cursor cursor_ = platform::ScreenCells::Cursor::initial;
  int cursor_line_ = 0;  // where the console's cursor was put last, 0 before
  int cursor_column_ = 0;
};

}  // namespace de103::console
