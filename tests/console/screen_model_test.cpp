/*
 * Drives small screen models with texts, control codes and scrolls, then compares what the screen
 * holds with what is expected. The helpers turn a model into plain strings, so that one comparison
 * covers the whole screen or the cursor and a failure prints readable text. Most checks use a
 * width of 10 and a few lines, which brings wraps and scrolls within reach of short texts.
 * Scrolls, bells and clears are read through take_ calls that also reset them, so a test that
 * reads one early starts its count afresh.
 */
#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace de103::console {
namespace {

// The bytes of one line of the screen, every column.
std::string line_of(const ScreenModel& model, int line) {
  std::string bytes;
  for (int column = 1; column <= model.width(); ++column) {
    bytes += static_cast<char>(model.cell(line, column).byte);
  }
  return bytes;
}

// Every line of the screen with its trailing blanks cut, from line 1 to the bottom line.
std::vector<std::string> lines_of(const ScreenModel& model) {
  std::vector<std::string> lines;
  for (int line = 1; line <= model.height(); ++line) {
    std::string bytes = line_of(model, line);
    // On a blank line find_last_not_of returns npos, and npos + 1 wraps to 0, so the erase empties
    // the whole string instead of failing.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    lines.push_back(bytes);
  }
  return lines;
}

std::string cursor_of(const ScreenModel& model) {
  return std::to_string(model.cursor_line()) + "," + std::to_string(model.cursor_column());
}

std::string cursor(int line, int column) {
  return std::to_string(line) + "," + std::to_string(column);
}

bool every_cell_is_07(const ScreenModel& model) {
  for (int line = 1; line <= model.height(); ++line) {
    for (int column = 1; column <= model.width(); ++column) {
      if (model.cell(line, column).attribute != 0x07) return false;
    }
  }
  return true;
}

TEST(ScreenModel, StartsBlankWithTheCursorHome) {
  const ScreenModel model(80, 25);
  EXPECT_EQ(lines_of(model), std::vector<std::string>(25, ""));
  EXPECT_EQ(cursor_of(model), cursor(1, 1));
  EXPECT_TRUE(every_cell_is_07(model));
}

TEST(ScreenModel, FullLineThenLineEndMovesDownOneLine) {
  // The start columns cover a whole line, a part of one and a single last cell. In each case the
  // cursor must wait behind the full line; wrapping at once would make the line end that follows
  // skip a line.
  const struct {
    int width;
    int start_column;
  } cases[] = {{80, 1}, {80, 24}, {10, 1}, {10, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " columns from column " +
                 std::to_string(c.start_column));
    ScreenModel model(c.width, 6);
    model.move_cursor(2, c.start_column);
    // Exactly the bytes that reach the last column: from column 24 of 80 that is 80 - 24 + 1 = 57.
    model.write(std::string(static_cast<std::size_t>(c.width - c.start_column + 1), 'x'));
    EXPECT_EQ(cursor_of(model), cursor(2, c.width + 1));  // full: nothing shown past column W
    model.line_end();
    EXPECT_EQ(cursor_of(model), cursor(3, 1));
    model.write("y");
    EXPECT_EQ(lines_of(model)[2], "y");
  }
}

TEST(ScreenModel, ByteAfterAFullLineGoesToColumn1OfTheNextLine) {
  ScreenModel model(10, 6);
  model.write("0123456789ab");
  EXPECT_EQ(lines_of(model), (std::vector<std::string>{"0123456789", "ab", "", "", "", ""}));
  EXPECT_EQ(cursor_of(model), cursor(2, 3));
}

TEST(ScreenModel, WritingDoesNotMoveATextThatDoesNotFit) {
  // Moving a text that does not fit is the console's rule; the screen wraps it where it stands.
  ScreenModel model(10, 6);
  model.move_cursor(1, 8);
  model.write("abcde");
  EXPECT_EQ(lines_of(model), (std::vector<std::string>{"       abc", "de", "", "", "", ""}));
}

TEST(ScreenModel, LineEndOnTheLastTextLineScrollsTheTextAreaOnly) {
  ScreenModel model(10, 5);
  model.set_bottom_line("BOTTOM");
  for (const char* text : {"L1", "L2", "L3", "L4"}) {
    model.write(text);
    model.line_end();
  }
  model.write("L5");
  EXPECT_EQ(lines_of(model), (std::vector<std::string>{"L2", "L3", "L4", "L5", "BOTTOM"}));
  EXPECT_EQ(cursor_of(model), cursor(4, 3));
  EXPECT_EQ(model.take_text_scrolls(), 1);
  EXPECT_EQ(model.take_screen_scrolls(), 0);
}

TEST(ScreenModel, TextThatWrapsOnTheLastTextLineScrollsTheTextAreaOnly) {
  ScreenModel model(10, 5);
  model.set_bottom_line("BOTTOM");
  model.write("L1");
  model.move_cursor(4, 1);
  model.write("0123456789abc");
  EXPECT_EQ(lines_of(model), (std::vector<std::string>{"", "", "0123456789", "abc", "BOTTOM"}));
  EXPECT_EQ(cursor_of(model), cursor(4, 4));
  EXPECT_EQ(model.take_text_scrolls(), 1);
}

TEST(ScreenModel, ScrollTextAreaMovesLinesUpAndLeavesTheBottomLine) {
  ScreenModel model(10, 5);
  model.set_bottom_line("BOTTOM");
  for (const char* text : {"L1", "L2", "L3", "L4"}) {
    model.write(text);
    // No line end after L4: on the last text line it would scroll, and the count of 2 checked
    // below must come from scroll_text_area alone.
    if (model.cursor_line() < 4) model.line_end();
  }
  model.scroll_text_area(2);
  EXPECT_EQ(lines_of(model), (std::vector<std::string>{"L3", "L4", "", "", "BOTTOM"}));
  EXPECT_EQ(model.take_text_scrolls(), 2);
  EXPECT_EQ(model.take_text_scrolls(), 0);
}

TEST(ScreenModel, ControlCodesMoveTheCursor) {
  // On a screen of 20 columns and 6 lines: the text area is lines 1 to 5.
  const struct {
    const char* name;
    int line;
    int column;
    char code;
    int after_line;
    int after_column;
  } cases[] = {
      {"LF", 2, 7, 10, 3, 1},
      {"CR", 2, 7, 13, 3, 1},
      {"11 from the middle", 3, 7, 11, 1, 1},
      {"28 right", 2, 7, 28, 2, 8},
      {"28 right from the last column", 2, 20, 28, 3, 1},
      {"28 right at the text area's end", 5, 20, 28, 5, 20},
      {"29 left", 2, 7, 29, 2, 6},
      {"29 left from column 1", 2, 1, 29, 1, 20},
      {"29 left at the text area's start", 1, 1, 29, 1, 1},
      {"29 left from a full line", 2, 21, 29, 2, 20},
      {"30 up", 2, 7, 30, 1, 7},
      {"30 up on line 1", 1, 7, 30, 1, 7},
      {"31 down", 2, 7, 31, 3, 7},
      {"31 down on the last text line", 5, 7, 31, 5, 7},
      {"7 the bell", 2, 7, 7, 2, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel model(20, 6);
    for (int line = 1; line <= 5; ++line) {
      model.move_cursor(line, 1);
      model.write(std::string(20, 'x'));
    }
    model.set_bottom_line("BOTTOM");
    // Discards what the setup may have counted, so the later check sees only the code under test.
    model.take_text_scrolls();
    model.move_cursor(c.line, c.column);
    model.write(std::string(1, c.code));
    EXPECT_EQ(cursor_of(model), cursor(c.after_line, c.after_column));
    // The codes show nothing and, inside the text area, scroll nothing.
    const std::vector<std::string> expected = {std::string(20, 'x'), std::string(20, 'x'),
                                               std::string(20, 'x'), std::string(20, 'x'),
                                               std::string(20, 'x'), "BOTTOM"};
    EXPECT_EQ(lines_of(model), expected);
    EXPECT_EQ(model.take_text_scrolls(), 0);
    EXPECT_EQ(model.take_bells(), c.code == 7 ? 1 : 0);
  }
}

TEST(ScreenModel, LineEndCodesOnTheLastTextLineScroll) {
  for (const char code : {'\n', '\r'}) {
    SCOPED_TRACE(static_cast<int>(code));
    ScreenModel model(10, 4);
    model.set_bottom_line("BOTTOM");
    model.write(std::string("A\nB\nC") + code + "D");
    EXPECT_EQ(lines_of(model), (std::vector<std::string>{"B", "C", "D", "BOTTOM"}));
    EXPECT_EQ(cursor_of(model), cursor(3, 2));
  }
}

TEST(ScreenModel, TabBlanksUpToTheNextColumnOfTheForm8kPlus1) {
  // The target is the next of columns 9, 17, 25 and so on, beyond the current one, so column 9
  // goes on to 17. From columns 73 to 80 it is 81, which is the full-line position and not yet a
  // wrap.
  const struct {
    int column;
    int after;
  } cases[] = {{1, 9}, {3, 9}, {8, 9}, {9, 17}, {16, 17}, {73, 81}, {80, 81}};
  for (const auto& c : cases) {
    SCOPED_TRACE("from column " + std::to_string(c.column));
    ScreenModel model(80, 25);
    model.write(std::string(80, 'x'));
    model.move_cursor(1, c.column);
    model.write("\t");
    EXPECT_EQ(cursor_of(model), cursor(1, c.after));
    // From column 3 this is 2 x, 6 blanks and 72 x: the tab overwrites the cells it passes and
    // leaves the rest alone. The untrimmed line_of is needed because from column 73 the blanks end
    // the line.
    const std::string expected = std::string(static_cast<std::size_t>(c.column - 1), 'x') +
                                 std::string(static_cast<std::size_t>(c.after - c.column), ' ') +
                                 std::string(static_cast<std::size_t>(81 - c.after), 'x');
    EXPECT_EQ(line_of(model, 1), expected);
  }
}

TEST(ScreenModel, FormFeedClearsTheScreen) {
  ScreenModel model(10, 4);
  model.set_bottom_line("BOTTOM");
  // The literal is split because a hex escape takes in every hex digit that follows, and E is one.
  model.write(
      "AB\nCD\x0C"
      "E");
  EXPECT_EQ(lines_of(model), (std::vector<std::string>{"E", "", "", ""}));
  EXPECT_EQ(cursor_of(model), cursor(1, 2));
  EXPECT_TRUE(model.take_cleared());
}

TEST(ScreenModel, OtherBytesBelow32AndAbove127AreShownAsGlyphs) {
  ScreenModel model(40, 4);
  std::string bytes;
  for (int byte = 0; byte < 32; ++byte) {
    // Left out are the codes that act instead of showing: 7, 9 to 13, and 28 to 31. The 22 bytes
    // that remain, with the 4 added below, fit on one line of 40 columns.
    if (byte != 7 && byte != 9 && byte != 10 && byte != 11 && byte != 12 && byte != 13 &&
        byte < 28) {
      bytes += static_cast<char>(byte);
    }
  }
  bytes += "\x7F\x80\xAE\xFF";
  model.write(bytes);
  EXPECT_EQ(line_of(model, 1).substr(0, bytes.size()), bytes);
  EXPECT_EQ(model.cursor_column(), static_cast<int>(bytes.size()) + 1);
  EXPECT_EQ(model.take_bells(), 0);
}

TEST(ScreenModel, ClearBlanksEveryCellTheBottomLineIncluded) {
  ScreenModel model(10, 4);
  model.write("AB\nCD");
  model.set_bottom_line("BOTTOM");
  // Drops an earlier clear, if one is noted, so that the next take reports only the call to
  // clear().
  model.take_cleared();
  model.clear();
  EXPECT_EQ(lines_of(model), std::vector<std::string>(4, ""));
  EXPECT_EQ(cursor_of(model), cursor(1, 1));
  EXPECT_TRUE(every_cell_is_07(model));
  EXPECT_TRUE(model.take_cleared());
  EXPECT_FALSE(model.take_cleared());
}

TEST(ScreenModel, TeletypeLineEndsRunIntoTheBottomLineWhereTheWholeScreenScrolls) {
  ScreenModel model(10, 5);
  for (const char* text : {"A", "B", "C", "D"}) {
    model.write(text);
    if (model.cursor_line() < 4) model.line_end();
  }
  model.set_bottom_line("FKEYS");
  model.take_text_scrolls();
  model.write_teletype("\r\nXY\r\nZ");
  EXPECT_EQ(lines_of(model), (std::vector<std::string>{"B", "C", "D", "XYEYS", "Z"}));
  EXPECT_EQ(cursor_of(model), cursor(5, 2));
  EXPECT_EQ(model.take_screen_scrolls(), 1);
  EXPECT_EQ(model.take_text_scrolls(), 0);
}

TEST(ScreenModel, TeletypeCrAndLfMoveSeparately) {
  ScreenModel model(10, 5);
  model.write_teletype("ab\ncd\rX");
  EXPECT_EQ(lines_of(model), (std::vector<std::string>{"ab", "X cd", "", "", ""}));
  EXPECT_EQ(cursor_of(model), cursor(2, 2));
}

TEST(ScreenModel, TeletypeLineLongerThanTheScreenRunsOnIntoTheNextLine) {
  ScreenModel model(10, 3);
  model.move_cursor(2, 1);
  model.write_teletype("0123456789abcdefghijKL");
  EXPECT_EQ(lines_of(model), (std::vector<std::string>{"0123456789", "abcdefghij", "KL"}));
  EXPECT_EQ(model.take_screen_scrolls(), 1);
}

TEST(ScreenModel, CountersAreTakenOnce) {
  ScreenModel model(10, 4);
  model.write("\a\a");
  model.scroll_text_area(3);
  model.move_cursor(3, 1);
  model.write_teletype("\n\n\n");
  EXPECT_EQ(model.take_bells(), 2);
  EXPECT_EQ(model.take_bells(), 0);
  EXPECT_EQ(model.take_text_scrolls(), 3);
  EXPECT_EQ(model.take_text_scrolls(), 0);
  EXPECT_EQ(model.take_screen_scrolls(), 2);
  EXPECT_EQ(model.take_screen_scrolls(), 0);
  EXPECT_FALSE(model.take_cleared());
}

TEST(ScreenModel, BottomLineTakesAtMostOneLine) {
  ScreenModel model(10, 3);
  // The three bytes past column 10 are dropped: they neither wrap nor scroll. The empty text below
  // must blank what the earlier one left.
  model.set_bottom_line("0123456789abc");
  EXPECT_EQ(lines_of(model), (std::vector<std::string>{"", "", "0123456789"}));
  model.set_bottom_line("");
  EXPECT_EQ(lines_of(model), (std::vector<std::string>{"", "", ""}));
}

}  // namespace
}  // namespace de103::console
