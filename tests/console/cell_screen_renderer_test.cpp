/*
 * Drives CellScreenRenderer against a console kept in memory and checks after an update that the
 * window shows what the model holds. RenderedCells joins the three parts: a test changes the
 * model, the renderer turns the changes into console calls, and ConsoleCells carries them out,
 * counts them and notes faults. The renderer's begin comes before the first render, and its end,
 * where a test calls it, after the last. The counters are not reset between steps, so tests
 * compare them with values read earlier.
 */
#include "console/cell_screen_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console_cells.h"
#include "console/glyphs.h"
#include "console/renderer_runs.h"

namespace de103::console {
namespace {

using testing::ConsoleCells;
using Cursor = ModelRenderer::Cursor;
using CellCursor = platform::ScreenCells::Cursor;
using Scroll = ConsoleCells::Scroll;
using testing::first_shown_line;
using testing::window_cursor;

// A shape other than hidden and underline ends as half_block, so Cursor::block is covered by the
// last branch.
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
    // Faults pile up over the whole run, so one bad call fails this step and the later ones too.
    EXPECT_EQ(cells.faults(), std::vector<std::string>{});
    EXPECT_EQ(cells.cursor(), cell_cursor(cursor));
    const auto [line, column] = window_cursor(model);
    EXPECT_EQ(std::pair(cells.cursor_line(), cells.cursor_column()),
              std::pair(line - top + 1, std::min(column, cells.columns())));
  }

  // Members are built in this order, so cells exists before the renderer is given it.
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
  // LAST OUTPUT fills columns 1 to 11, which leaves the cursor in column 12.
  EXPECT_EQ(std::pair(s.cells.cursor_line(), s.cells.cursor_column()), std::pair(1, 12));
  EXPECT_EQ(s.cells.faults(), std::vector<std::string>{});
}

TEST(CellScreenRenderer, CursorShowsOnlyWhileAnAnswerIsTypedInTheShapeOfTheInsertFlag) {
  RenderedCells s(20, 5);
  int step = 0;
  // The last two entries are the same shape, so an update without a change of shape is covered
  // too.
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
  // Both counts are read after the first render, since taking the console over and drawing the
  // prompt make calls of their own. The prompt is 28 characters long, so the next one goes to
  // column 29.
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
  // Nine line ends on the last text line ask for nine scrolls, but ConsoleCells takes a count
  // above the area's five lines as a fault, so one scroll by 5 is expected.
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
  // ConsoleCells counts clear() as a call but not as a put.
  const int puts = s.cells.puts();
  s.render_and_compare(Cursor::hidden, "cleared");
  EXPECT_EQ(s.cells.puts(), puts) << "a blank window needs no cell written";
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
  // set_cell stores the byte as it is, where write() acts on control codes such as the bell.
  for (const auto& c : cases) s.model.set_cell(1, column++, c.byte);
  s.render_and_compare(Cursor::hidden, "the glyphs");
  column = 1;
  for (const auto& c : cases) {
    // differences() takes its expected characters from glyph_code(), so a wrong glyph there could
    // pass the comparison above; the characters written out in the table are the separate check.
    EXPECT_EQ(s.cells.cell(1, column++).character, c.character) << static_cast<int>(c.byte);
  }
}

}  // namespace
}  // namespace de103::console
