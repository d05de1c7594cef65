#pragma once

#include <string>

#include "console/model_renderer.h"
#include "console/screen_model.h"
#include "console/shown_screen.h"
#include "platform/byte_stream.h"

namespace de103::console {

// Brings a terminal up to date from a ScreenModel, in one write per update. It speaks the
// ANSI/xterm subset that xterm, tmux, screen and the Linux console all understand:
//
//   ESC [ 0 ; 37 ; 40 m    attribute 07h: light grey on black (ESC [ 0 m at the end)
//   ESC [ 2 J              clear the screen (then every cell is drawn anew)
//   ESC [ l ; c H          cursor to line l, column c
//   ESC [ 1 ; h r          scroll region: the text area, lines 1 to H - 1 (ESC [ r: whole screen)
//   ESC D                  index: at the region's last line, scroll it up by one
//   ESC 7 / ESC 8          save / restore the cursor (around the scroll region's reset)
//   ESC [ ? 25 l / h       hide / show the cursor
//   ESC [ 4 SP q           underline cursor (insert off); ESC [ 2 SP q block (insert on);
//                          ESC [ 0 SP q the terminal's default shape
//   BEL                    the bell
//
// Bytes are shown through the DOS screen's glyphs as UTF-8, or as plain ASCII when the terminal
// is not UTF-8.
//
// The model keeps the size that the terminal had at the start; the window may change its size
// later. While the window holds the whole model, the model stands at its top left. In a smaller
// window it shows the model's columns 1 to the window's width, and as many lines as fit, from
// line 1 down, or, where the cursor's line would lie below the window, ending with that line:
// what is typed stays in sight. Each change of the window, and each move of the lines shown,
// clears it and draws it anew. In a smaller window the scroll region is the whole window, and
// scrolls are drawn as the cells they changed.
class ScreenRenderer final : public ModelRenderer {
 public:
  ScreenRenderer(platform::ByteOutput& out, bool utf8) : out_(out), utf8_(utf8) {}

  // Takes the terminal over: attribute, scroll region, hidden cursor.
  void begin(const ScreenModel& model) override;
  void render(ScreenModel& model, Cursor cursor) override;
  void set_window(int lines, int columns) override;
  // After a change of the window's size too that may have been undone before the render.
  void draw_all_next() override { shown_.draw_all_next(); }
  // Gives the terminal back: cursor at the model's cursor, visible, of its default shape;
  // whole-screen scrolling; attributes reset.
  void end(const ScreenModel& model) override;

  // What end() writes, for a signal handler that must restore the terminal without the model.
  static std::string restore_sequence();

 private:
  void move_to(int line, int column);
  void replay_scrolls(ScreenModel& model);
  void draw_changes(const ScreenModel& model);

  platform::ByteOutput& out_;
  bool utf8_;
  std::string frame_;
  ShownScreen shown_;
  Cursor cursor_ = Cursor::hidden;
  bool shape_set_ = false;
};

}  // namespace de103::console
