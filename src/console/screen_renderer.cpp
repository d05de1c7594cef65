/*
 * Turns the differences between a ScreenModel and what the terminal shows into control sequences,
 * gathered in frame_ and sent with one write per call. ShownScreen decides what must be drawn, and
 * the code here puts it into sequences. begin comes first, because render relies on the scroll
 * region and the hidden cursor it leaves. render consumes the model's pending clear, scrolls and
 * bells, so each is shown once.
 */
#include "console/screen_renderer.h"

#include <string>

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
// The literal is split because a hex escape takes every hex digit after it: "\x1bD" would read as
// one escape, 1BDh. The cursor sequences ending in 7 and 8 are split likewise.
constexpr std::string_view INDEX =
    "\x1b"
    "D";
constexpr std::string_view RESET_ATTRIBUTES = "\x1b[0m";
constexpr std::string_view SAVE_CURSOR =
    "\x1b"
    "7";
constexpr std::string_view RESTORE_CURSOR =
    "\x1b"
    "8";

std::string text_area_region(int height) {
  return "\x1b[1;" + std::to_string(height - 1) + "r";
}

// The model's whole screen: in a window taller than the model, not the window's.
std::string screen_region(int height) {
  return "\x1b[1;" + std::to_string(height) + "r";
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
  shown_.set_window(lines, columns);
}

void ScreenRenderer::begin(const ScreenModel& model) {
  shown_.begin(model);
  frame_ = HIDE_CURSOR;
  frame_ += ATTRIBUTE_07;
  frame_ += text_area_region(model.height());
  out_.write(frame_);
  frame_.clear();
}

// An index scrolls only from the region's last line, so the cursor goes there first. Text scrolls
// need the text area region already set; screen scrolls widen it by one line and then put it back
// for the next render.
void ScreenRenderer::replay_scrolls(ScreenModel& model) {
  const int height = model.height();
  const ShownScreen::Scrolls scrolls = shown_.take_scrolls(model);
  if (scrolls.text > 0) {
    move_to(height - 1, 1);
    for (int i = 0; i < scrolls.text; ++i) frame_ += INDEX;
  }
  if (scrolls.screen > 0) {
    frame_ += screen_region(height);
    move_to(height, 1);
    for (int i = 0; i < scrolls.screen; ++i) frame_ += INDEX;
    frame_ += text_area_region(height);
  }
}

void ScreenRenderer::draw_changes(const ScreenModel& model) {
  shown_.draw_changes(model, [&](int line, int first, int last) {
    move_to(shown_.window_line(line), first);
    for (int column = first; column <= last; ++column) {
      frame_ += glyph(model.cell(line, column).byte, utf8_);
    }
  });
}

void ScreenRenderer::render(ScreenModel& model, Cursor cursor) {
  if (cursor_ != Cursor::hidden) frame_ += HIDE_CURSOR;

  // Must come before take_anew: following the cursor may move the lines shown, which calls for
  // drawing anew in this same render.
  const ShownScreen::Place place = shown_.follow_cursor(model);
  const bool whole = shown_.holds_model(model);
  if (const ShownScreen::Anew anew = shown_.take_anew(model); anew != ShownScreen::Anew::no) {
    // A terminal keeps no scroll region through a change of its size.
    if (anew == ShownScreen::Anew::window_changed) {
      frame_ += whole ? text_area_region(model.height()) : std::string(WHOLE_SCREEN_REGION);
    }
    frame_ += ATTRIBUTE_07;
    frame_ += "\x1b[2J";
    shown_.forget_lines();
  }
  // Scrolls go before the cells, so that draw_changes compares against lines already moved and
  // sends only what still differs.
  replay_scrolls(model);
  draw_changes(model);
  for (int bells = model.take_bells(); bells > 0; --bells) frame_ += '\a';

  move_to(place.line, place.column);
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
  // Setting a region sends the cursor home, so the move to its final place has to follow.
  frame_ += WHOLE_SCREEN_REGION;
  const ShownScreen::Place place = shown_.end_cursor(model);
  move_to(place.line, place.column);
  frame_ += RESET_ATTRIBUTES;
  frame_ += DEFAULT_CURSOR;
  frame_ += SHOW_CURSOR;
  out_.write(frame_);
  frame_.clear();
}

}  // namespace de103::console
