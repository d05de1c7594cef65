#pragma once

#include "console/screen_model.h"

namespace de103::console {

// What brings a device up to date from a ScreenModel: a terminal that takes control sequences
// (ScreenRenderer), or a console of character cells (CellScreenRenderer). Both follow the same
// rules: the model's cells and cursor shown, its scrolls replayed, its bells sounded, and the
// model shown at the window's top left, or, in a window too small for it, from the line that
// keeps the cursor's line in sight.
class ModelRenderer {
 public:
  // The cursor while an answer is typed: an underline with the insert flag false, a block (a
  // half-height one where the device can tell) with it true; hidden while the run works.
  enum class Cursor { hidden, underline, block };

  virtual ~ModelRenderer() = default;

  // Takes the device over: the attribute 07h, scrolling of the text area, the cursor hidden.
  virtual void begin(const ScreenModel& model) = 0;
  virtual void render(ScreenModel& model, Cursor cursor) = 0;
  // The device's window as it is now, in lines and columns (both above 0); the next render
  // draws the whole window anew when it changed.
  virtual void set_window(int lines, int columns) = 0;
  // The next render draws the whole window anew.
  virtual void draw_all_next() = 0;
  // Gives the device back: the cursor at the model's cursor, with the shape of before.
  virtual void end(const ScreenModel& model) = 0;
};

}  // namespace de103::console
