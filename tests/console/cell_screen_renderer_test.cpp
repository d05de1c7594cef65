#include "console/cell_screen_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/console_cells.h"
#include "console/glyphs.h"

namespace de103::console {
namespace {

using testing::ConsoleCells;
using Cursor = ModelRenderer::Cursor;
using CellCursor = platform::ScreenCells::Cursor;
using Scroll = ConsoleCells::Scroll;

// Where the console must show the model's cursor: behind a full line, in column 1 of the next,
// never below the bottom line.
std::pair<int, int> shown_cursor(const ScreenModel& model) {
  if (model.cursor_column() > model.width()) {
    return {std::min(model.cursor_line() + 1, model.height()), 1};
  }
  return {model.cursor_line(), model.cursor_column()};
}

// The model's line that a window shows on its first line: 1 while the window holds the model
// or the line where the cursor shows, else the line that puts the cursor's line at the bottom.
int first_shown_line(const ScreenModel& model, int window_lines, int window_columns) {
  const bool whole = window_lines >= model.height() && window_columns >= model.width();
  return whole ? 1 : std::max(1, shown_cursor(model).first - window_lines + 1);
}

CellCursor cell_cursor(Cursor cursor) {
  return cursor == Cursor::hidden      ? CellCursor::hidden
         : cursor == Cursor::underline ? CellCursor::underline
                                       : CellCursor::half_block;
}

// A model on a console that showed something else before the run, rendered after each step.
struct RenderedCells {
  RenderedCells(int width, int height)
      : model(width, height), cells(width, height), renderer(cells) {
    renderer.begin(model);
  }

  // Renders and checks that the console's window shows its part of the model, the cursor in
  // its place and of its shape.
  void render_and_compare(Cursor cursor, const std::string& step) {
    SCOPED_TRACE(step);
    renderer.render(model, cursor);
    const int top = first_shown_line(model, cells.lines(), cells.columns());
    EXPECT_EQ(cells.differences(model, top), "");
    EXPECT_EQ(cells.faults(), std::vector<std::string>{});
    EXPECT_EQ(cells.cursor(), cell_cursor(cursor));
    const auto [line, column] = shown_cursor(model);
    EXPECT_EQ(std::pair(cells.cursor_line(), cells.cursor_column()),
              std::pair(line - top + 1, std::min(column, cells.columns())));
  }

  // The window takes a new size, and the renderer is told.
  void resize_window(int lines, int columns) {
    if (lines != cells.lines() || columns != cells.columns()) cells.resize(columns, lines);
    renderer.set_window(lines, columns);
  }

  ScreenModel model;
  ConsoleCells cells;
  CellScreenRenderer renderer;
};

TEST(CellScreenRenderer, TakesTheConsoleOverAndGivesTheCursorBackWhereTheLastOutputLeftIt) {
  RenderedCells s(80, 25);
  EXPECT_EQ(s.cells.cursor(), CellCursor::hidden);
  s.render_and_compare(Cursor::hidden, "the first update, over a screen of other colours");

  s.model.write("LAST OUTPUT");
  s.render_and_compare(Cursor::block, "typing");
  s.renderer.end(s.model);
  EXPECT_EQ(s.cells.cursor(), CellCursor::initial);
  EXPECT_EQ(std::pair(s.cells.cursor_line(), s.cells.cursor_column()), std::pair(1, 12));
  EXPECT_EQ(s.cells.faults(), std::vector<std::string>{});
}

TEST(CellScreenRenderer, CursorShowsOnlyWhileAnAnswerIsTypedInTheShapeOfTheInsertFlag) {
  RenderedCells s(20, 5);
  int step = 0;
  for (const Cursor cursor : {Cursor::underline, Cursor::block, Cursor::hidden, Cursor::block,
                              Cursor::underline, Cursor::underline}) {
    s.model.write("x");
    s.render_and_compare(cursor, "step " + std::to_string(++step));
  }
}

TEST(CellScreenRenderer, AnUpdateWritesOnlyWhatChangedAndCallsTheConsoleOnlyForThat) {
  RenderedCells s(80, 25);
  s.model.write("ENTER INPUT .CSV FILE NAME? ");
  s.render_and_compare(Cursor::underline, "the prompt");
  const int calls = s.cells.calls();
  const int puts = s.cells.puts();

  // A typed character: one cell, and the cursor one place on.
  s.model.set_cell(1, 29, 'z');
  s.model.move_cursor(1, 30);
  s.render_and_compare(Cursor::underline, "a character typed");
  EXPECT_EQ(s.cells.puts(), puts + 1);
  EXPECT_EQ(s.cells.calls(), calls + 2) << "one put, one cursor move";

  // Nothing changed: nothing called.
  s.render_and_compare(Cursor::underline, "again");
  EXPECT_EQ(s.cells.calls(), calls + 2);
}

TEST(CellScreenRenderer, ScrollsAreReplayedOnTheTextAreaAndOnTheWholeScreenForAReport) {
  RenderedCells s(12, 6);
  s.model.clear();
  s.model.set_bottom_line("1       2");
  s.model.move_cursor(5, 1);
  s.model.write("LAST");
  s.render_and_compare(Cursor::hidden, "the last text line written");
  ASSERT_EQ(s.cells.scrolls(), std::vector<Scroll>{});

  s.model.write("\nA\nB\nC");
  const int puts = s.cells.puts();
  s.render_and_compare(Cursor::hidden, "three line ends on the last text line");
  EXPECT_EQ(s.cells.scrolls(), (std::vector<Scroll>{{1, 5, 3}}));
  EXPECT_EQ(s.cells.puts(), puts + 3) << "the three new lines, nothing else";
  EXPECT_EQ(s.cells.line_text(6), "1       2") << "the bottom line does not move";

  s.model.write_teletype("\r\nNOT FOUND\r\n");
  s.render_and_compare(Cursor::hidden, "a report, in teletype mode");
  EXPECT_EQ(s.cells.scrolls(), (std::vector<Scroll>{{1, 5, 3}, {1, 6, 1}}));

  s.model.move_cursor(5, 1);
  for (int i = 0; i < 9; ++i) s.model.line_end();
  s.render_and_compare(Cursor::hidden, "more scrolls than the text area has lines");
  EXPECT_EQ(s.cells.scrolls().back(), (Scroll{1, 5, 5}));
}

TEST(CellScreenRenderer, ClearBlanksTheWindowAndBellsSound) {
  RenderedCells s(20, 5);
  s.model.write("ab\a\a");
  s.render_and_compare(Cursor::hidden, "two bells");
  EXPECT_EQ(s.cells.bells(), 2);
  s.render_and_compare(Cursor::hidden, "no more");
  EXPECT_EQ(s.cells.bells(), 2);
  s.model.clear();
  const int puts = s.cells.puts();
  s.render_and_compare(Cursor::hidden, "cleared");
  EXPECT_EQ(s.cells.puts(), puts) << "a blank window needs no cell written";
}

TEST(CellScreenRenderer, ConsoleShowsTheModelThroughARandomRun) {
  RenderedCells s(9, 5);
  std::mt19937 random(20250301);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string pieces[] = {"ab",   "WORD", "\xAE\x01\xDB", "\a",   "\t",
                                "\n",   "\r",   "\x1c",         "\x1d", "\x1e",
                                "\x1f", "\x0b", "0123456789abc"};
  for (int step = 0; step < 400; ++step) {
    switch (below(10)) {
      case 0:
      case 1:
      case 2: {
        std::string text;
        for (int i = below(4); i >= 0; --i) text += pieces[below(std::size(pieces))];
        s.model.write(text);
        break;
      }
      case 3:
        s.model.line_end();
        break;
      case 4:
        s.model.scroll_text_area(1 + below(6));
        break;
      case 5:
        s.model.write_teletype(below(2) ? "\r\nreport\r\n" : "\r\n*Break*");
        s.model.move_cursor(1 + below(4), 1 + below(10));
        break;
      case 6:
        s.model.set_bottom_line(below(2) ? "1       2" : "");
        break;
      case 7:
        if (below(4) == 0) s.model.write("\x0c");
        break;
      case 8:
        s.model.set_cell(1 + below(4), 1 + below(9), static_cast<unsigned char>(below(256)));
        break;
      case 9:
        s.model.move_cursor(1 + below(4), 1 + below(10));
        break;
    }
    if (below(3) == 0) {
      const Cursor cursor = std::array{Cursor::hidden, Cursor::underline, Cursor::block}[below(3)];
      s.render_and_compare(cursor, "step " + std::to_string(step));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(CellScreenRenderer, BytesAreShownAsTheDosScreensGlyphs) {
  const struct {
    unsigned char byte;
    char16_t character;
  } cases[] = {
      {'A', u'A'},       {'~', u'~'},       {0x00, u' '},      {0x01, u'\u263A'},
      {0x1A, u'\u2192'}, {0x7F, u'\u2302'}, {0x82, u'é'},      {0xAE, u'«'},
      {0xDB, u'\u2588'}, {0xE1, u'ß'},      {0xFF, u'\u00A0'},
  };
  RenderedCells s(20, 3);
  int column = 1;
  for (const auto& c : cases) s.model.set_cell(1, column++, c.byte);
  s.render_and_compare(Cursor::hidden, "the glyphs");
  column = 1;
  for (const auto& c : cases) {
    EXPECT_EQ(s.cells.cell(1, column++).character, c.character) << static_cast<int>(c.byte);
  }
}

// A model of 20 x 8 with a text on every line, the bottom line included, and the cursor behind
// the text of line `cursor_line`.
void fill_lines(ScreenModel& model, int cursor_line) {
  for (int line = 1; line < model.height(); ++line) {
    model.move_cursor(line, 1);
    model.write("line " + std::to_string(line) + " " +
                std::string(12, static_cast<char>('a' + line)));
  }
  model.set_bottom_line("1       2       3   ");
  model.move_cursor(cursor_line, 9);
}

TEST(CellScreenRenderer, WindowOfAnotherSizeShowsItsPartOfTheModelAndTheSameSizeAllOfIt) {
  const struct {
    int lines;
    int columns;
    int cursor_line;
    int first_line;  // the model's line on the window's first line
  } windows[] = {
      {5, 12, 7, 3},   // smaller: the lines that end with the cursor's
      {5, 12, 2, 1},   // the cursor's line fits: from the top
      {8, 20, 7, 1},   // the size of the start: all of it, as before
      {10, 30, 4, 1},  // larger: at the top left, blanks around it
      {3, 20, 5, 3},   // fewer lines only
      {8, 6, 7, 1},    // fewer columns only: the cursor in the window's last column
      {1, 20, 7, 7},   // a single line: the cursor's
      {8, 20, 3, 1},   // back again
  };
  RenderedCells s(20, 8);
  for (const auto& w : windows) {
    const std::string step = std::to_string(w.lines) + " x " + std::to_string(w.columns) +
                             ", cursor on line " + std::to_string(w.cursor_line);
    s.model.clear();
    fill_lines(s.model, w.cursor_line);
    s.resize_window(w.lines, w.columns);
    EXPECT_EQ(first_shown_line(s.model, w.lines, w.columns), w.first_line) << step;
    s.render_and_compare(Cursor::underline, step);
    s.model.write("typed");
    s.render_and_compare(Cursor::block, step + ", typed");
  }
}

TEST(CellScreenRenderer, WindowShowsItsPartOfTheModelThroughARandomRunOfChangesAndResizes) {
  RenderedCells s(9, 6);
  std::mt19937 random(20250302);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string pieces[] = {"ab", "WORD", "\xAE\x01", "\t", "\n", "\r", "0123456789abc"};
  for (int step = 0; step < 400; ++step) {
    switch (below(7)) {
      case 0:
      case 1:
        s.model.write(pieces[below(std::size(pieces))]);
        break;
      case 2:
        s.model.line_end();
        break;
      case 3:
        s.model.write_teletype(below(2) ? "\r\nreport\r\n" : "\r\n*Break*");
        break;
      case 4:
        s.model.set_bottom_line(below(2) ? "1       2" : "");
        break;
      case 5:
        s.model.move_cursor(1 + below(5), 1 + below(10));
        break;
      case 6:
        s.resize_window(1 + below(8), 1 + below(12));
        break;
    }
    if (below(2) == 0) {
      s.render_and_compare(Cursor::hidden, "step " + std::to_string(step));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(CellScreenRenderer, EndLeavesTheCursorWhereTheWindowShowsIt) {
  RenderedCells s(20, 8);
  fill_lines(s.model, 7);
  s.resize_window(4, 10);
  s.renderer.render(s.model, Cursor::hidden);
  s.renderer.end(s.model);
  EXPECT_EQ(std::pair(s.cells.cursor_line(), s.cells.cursor_column()), std::pair(4, 9));
  EXPECT_EQ(s.cells.cursor(), CellCursor::initial);
  EXPECT_EQ(s.cells.faults(), std::vector<std::string>{});
}

}  // namespace
}  // namespace de103::console
