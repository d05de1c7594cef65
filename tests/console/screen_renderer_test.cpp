/*
 * Drives a screen model and its renderer against a fake terminal, and checks both the raw writes
 * that go out and the screen that results from them. RenderedScreen ties the three together: a
 * test changes the model, a render sends the change to the terminal, and the terminal's screen is
 * then compared with the model. The renderer begins in the constructor, so one write is already
 * recorded before a test takes its first step. The model, the terminal and the renderer keep their
 * state from step to step, so a later step builds on the earlier ones.
 */
#include "console/screen_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/ansi_screen.h"
#include "console/glyphs.h"
#include "console/renderer_runs.h"

namespace de103::console {
namespace {

using testing::AnsiScreen;
using testing::AnsiTerminal;
using Cursor = ScreenRenderer::Cursor;

bool holds(const std::string& bytes, std::string_view sequence) {
  return bytes.find(sequence) != std::string::npos;
}

// Where the terminal must show the model's cursor: behind a full line, in column 1 of the next.
std::pair<int, int> shown_cursor(const ScreenModel& model) {
  if (model.cursor_column() > model.width()) return {model.cursor_line() + 1, 1};
  return {model.cursor_line(), model.cursor_column()};
}

// A model on a terminal that showed something else before the run, rendered after each step.
struct RenderedScreen {
  RenderedScreen(int width, int height, bool utf8 = true)
      : model(width, height), terminal(width, height), renderer(terminal, utf8), utf8(utf8) {
    renderer.begin(model);
  }

  // Renders and checks that the terminal shows the model, the cursor included.
  void render_and_compare(Cursor cursor, const std::string& step) {
    SCOPED_TRACE(step);
    renderer.render(model, cursor);
    const AnsiScreen& screen = terminal.screen;
    EXPECT_EQ(screen.differences(model, utf8), "");
    EXPECT_EQ(screen.faults(), std::vector<std::string>{});
    EXPECT_EQ(screen.cursor_visible(), cursor != Cursor::hidden);
    if (model.cursor_line() < model.height() || model.cursor_column() <= model.width()) {
      EXPECT_EQ((std::pair{screen.cursor_line(), screen.cursor_column()}), shown_cursor(model));
    }
  }

  // Members are initialised in this order, and the renderer is built on the terminal, so the
  // terminal has to stay declared before it.
  ScreenModel model;
  AnsiTerminal terminal;
  ScreenRenderer renderer;
  bool utf8;
};

TEST(ScreenRenderer, EachUpdateIsOneWrite) {
  RenderedScreen s(80, 25);
  EXPECT_EQ(s.terminal.writes.size(), 1u);
  s.model.write("BANNER");
  s.model.line_end();
  s.renderer.render(s.model, Cursor::hidden);
  EXPECT_EQ(s.terminal.writes.size(), 2u);
  for (int i = 0; i < 40; ++i) s.model.line_end();  // scrolls, in the same update
  s.model.write("\a");
  s.renderer.render(s.model, Cursor::underline);
  EXPECT_EQ(s.terminal.writes.size(), 3u);
  s.renderer.render(s.model, Cursor::block);  // nothing changed but the cursor
  EXPECT_EQ(s.terminal.writes.size(), 4u);
  s.renderer.end(s.model);
  EXPECT_EQ(s.terminal.writes.size(), 5u);
}

TEST(ScreenRenderer, TakesTheTerminalOverAndGivesItBack) {
  RenderedScreen s(80, 25);
  const std::string& begin = s.terminal.writes.at(0);
  EXPECT_TRUE(holds(begin, "\x1b[?25l"));      // the cursor hidden
  EXPECT_TRUE(holds(begin, "\x1b[0;37;40m"));  // light grey on black
  EXPECT_TRUE(holds(begin, "\x1b[1;24r"));     // scrolling inside the text area only
  EXPECT_FALSE(s.terminal.screen.cursor_visible());

  s.model.write("LAST OUTPUT");
  s.renderer.render(s.model, Cursor::block);
  s.renderer.end(s.model);
  const std::string& end = s.terminal.writes.back();
  // In order: the scrolling region, the colours, the cursor's shape and its visibility. The static
  // restore_sequence() has no model to work from, yet must carry the same four resets as end().
  for (const std::string_view sequence : {"\x1b[r", "\x1b[0m", "\x1b[0 q", "\x1b[?25h"}) {
    // Leaves the escape byte out of the failure message, so that printing it does not act on the
    // terminal running the tests.
    EXPECT_TRUE(holds(end, sequence)) << sequence.substr(1);
    EXPECT_TRUE(holds(ScreenRenderer::restore_sequence(), sequence)) << sequence.substr(1);
  }
  const AnsiScreen& screen = s.terminal.screen;
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.cursor_shape(), 0);
  // LAST OUTPUT has 11 characters, so the cursor handed back stands in column 12.
  EXPECT_EQ(std::pair(screen.cursor_line(), screen.cursor_column()), std::pair(1, 12));
  EXPECT_EQ(screen.faults(), std::vector<std::string>{});
}

TEST(ScreenRenderer, CursorShowsOnlyWhileAnAnswerIsTypedInTheShapeOfTheInsertFlag) {
  // The hidden step expects shape 2 because hiding leaves the shape of the block step before it.
  const struct {
    Cursor cursor;
    bool visible;
    int shape;  // as the terminal takes it: 4 underline, 2 block
  } steps[] = {
      {Cursor::underline, true, 4}, {Cursor::block, true, 2},     {Cursor::hidden, false, 2},
      {Cursor::block, true, 2},     {Cursor::underline, true, 4}, {Cursor::underline, true, 4},
  };
  RenderedScreen s(20, 5);
  int step = 0;
  for (const auto& c : steps) {
    s.model.write("x");  // something drawn each time: never while the cursor shows
    s.render_and_compare(c.cursor, "step " + std::to_string(++step));
    EXPECT_EQ(s.terminal.screen.cursor_visible(), c.visible);
    EXPECT_EQ(s.terminal.screen.cursor_shape(), c.shape);
  }
}

TEST(ScreenRenderer, BellsAndClearGoOutWithTheUpdate) {
  RenderedScreen s(20, 5);
  s.model.write("ab\a\a");
  s.renderer.render(s.model, Cursor::hidden);
  EXPECT_EQ(s.terminal.screen.bells(), 2);
  // A bell belongs to one update: with nothing new in the model the count stays 2, where ringing
  // again would make it 4.
  s.renderer.render(s.model, Cursor::hidden);
  EXPECT_EQ(s.terminal.screen.bells(), 2);
  s.model.clear();
  s.renderer.render(s.model, Cursor::hidden);
  EXPECT_TRUE(holds(s.terminal.writes.back(), "\x1b[2J"));
}

TEST(ScreenRenderer, TerminalShowsTheModelAfterEverySortOfChange) {
  RenderedScreen s(12, 6);
  s.render_and_compare(Cursor::hidden, "the first update, over a screen of other colours");

  const std::vector<std::pair<std::string, std::function<void(ScreenModel&)>>> steps = {
      {"clear", [](ScreenModel& m) { m.clear(); }},
      {"two lines",
       [](ScreenModel& m) {
         m.write("HELLO");
         m.line_end();
         m.write("WORLD");
       }},
      {"bottom line", [](ScreenModel& m) { m.set_bottom_line("1       2"); }},
      {"a few scrolls",
       [](ScreenModel& m) {
         for (const char* text : {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"}) {
           m.write(text);
           m.line_end();
         }
       }},
      {"more scrolls than lines",
       [](ScreenModel& m) {
         for (int i = 0; i < 9; ++i) {
           m.write(std::string(static_cast<std::size_t>(i + 1), static_cast<char>('a' + i)));
           m.line_end();
         }
       }},
      {"a full line", [](ScreenModel& m) { m.write("0123456789AB"); }},
      {"a full last text line",
       [](ScreenModel& m) {
         // The text is exactly 12 characters, the model's width, and so reaches the right edge
         // just above the bottom line.
         m.move_cursor(5, 1);
         m.write("LAST LINE...");
       }},
      {"an answer cell and a scroll",
       [](ScreenModel& m) {
         m.scroll_text_area(1);
         // This byte takes two bytes in UTF-8 but fills one cell, so columns cannot be counted in
         // bytes sent.
         m.set_cell(5, 3, 0xAE);
         m.move_cursor(5, 4);
       }},
      {"a report that scrolls the whole screen",
       [](ScreenModel& m) {
         m.write_teletype("\r\nFile not found in line\r\n");
         m.write_teletype("\r\nHit any key");
       }},
      {"a text scroll and a screen scroll in one update",
       [](ScreenModel& m) {
         m.move_cursor(2, 1);
         m.write("\n\n\n\nX\nY");
         m.move_cursor(5, 2);
         m.write_teletype("\r\n\r\nZ");
       }},
      {"clear after scrolls",
       [](ScreenModel& m) {
         // These scrolls come before the clear in the same update, so they must not move the text
         // written after it.
         m.move_cursor(5, 1);
         m.write("\n\n");
         m.clear();
         m.write("AGAIN");
       }},
      {"scrolls after a clear",
       [](ScreenModel& m) {
         m.clear();
         // Seven line ends are more than five lines hold, so the text area scrolls again after the
         // clear.
         for (int i = 0; i < 7; ++i) {
           m.write(std::to_string(i));
           m.line_end();
         }
       }},
  };
  for (const auto& [name, change] : steps) {
    change(s.model);
    s.render_and_compare(Cursor::hidden, name);
  }
  s.render_and_compare(Cursor::underline, "the cursor shown");
}

TEST(ScreenRenderer, BytesAreShownAsTheDosScreensGlyphs) {
  // 0x00 is a blank in both modes, but 0xFF becomes a question mark in ASCII, although its UTF-8
  // glyph looks blank too.
  const struct {
    unsigned char byte;
    std::string utf8;
    std::string ascii;
  } cases[] = {
      {'A', "A", "A"},       {'~', "~", "~"},       {0x00, " ", " "},      {0x01, "\u263A", "?"},
      {0x1A, "\u2192", "?"}, {0x7F, "\u2302", "?"}, {0x82, "é", "?"},      {0xAE, "«", "?"},
      {0xDB, "\u2588", "?"}, {0xE1, "ß", "?"},      {0xFF, "\u00A0", "?"},
  };
  for (const bool utf8 : {true, false}) {
    RenderedScreen s(20, 3, utf8);
    int column = 1;
    for (const auto& c : cases) s.model.set_cell(1, column++, c.byte);
    s.render_and_compare(Cursor::hidden, utf8 ? "UTF-8" : "ASCII");
    column = 1;
    for (const auto& c : cases) {
      SCOPED_TRACE(static_cast<int>(c.byte));
      EXPECT_EQ(s.terminal.screen.cell(1, column++).glyph, utf8 ? c.utf8 : c.ascii);
    }
    if (!utf8) {
      for (const std::string& write : s.terminal.writes) {
        // The cast is needed because char may be signed, and a negative value would never compare
        // as 0x80 or more.
        EXPECT_EQ(std::count_if(write.begin(), write.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
                  0);
      }
    }
  }
}

}  // namespace
}  // namespace de103::console
