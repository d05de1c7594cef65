#include "console/terminal_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/ansi_screen.h"
#include "console/byte_stream_fakes.h"
#include "console/cell_screen_renderer.h"
#include "console/console_cells.h"
#include "console/stream_console.h"
#include "conversion/run_frame.h"
#include "datafile/channel_table.h"
#include "run/run_error.h"

namespace de103::console {
namespace {

using testing::AnsiTerminal;
using testing::CapturedOutput;

constexpr char CTRL_T = 20;
constexpr char HOME = 11;  // Ctrl+K
constexpr char CTRL_END = 5;
constexpr char INS = 18;  // Ctrl+R
constexpr char BACKSPACE = 8;
constexpr char DEL = 127;  // stands for the Del key below, as the decoder would give it
constexpr char ESC = 27;

Key key_of(char byte) {
  if (byte == DEL) return Key{KeyAction::erase};
  return *key_of_byte(static_cast<unsigned char>(byte));
}

// The keys of a keyboard, one after the other, with looks at the screen in between: a look is
// taken when the console asks for a key, so the screen is up to date then, as the console brings
// it up to date before it waits for a key.
class ScriptedKeys final : public KeyInput {
 public:
  ~ScriptedKeys() override {
    if (!looks_.empty())
      ADD_FAILURE() << "the console never asked for key " << looks_.begin()->first;
  }

  void type(std::string_view bytes) {
    for (const char byte : bytes) keys_.push_back(key_of(byte));
  }
  // Looks at the screen before key number `key` (from 0) is handed out.
  void look_before(std::size_t key, std::function<void()> look) {
    looks_.emplace(key, std::move(look));
  }

  Key next_key(const run::CallSite& where) override {
    if (const auto look = looks_.find(taken_); look != looks_.end()) {
      const std::function<void()> action = std::move(look->second);
      looks_.erase(look);
      action();
    }
    if (taken_ == keys_.size()) {
      ADD_FAILURE() << "the console asked for more keys than were typed";
      run::fail_run(run::INPUT_PAST_END, where);
    }
    return keys_[taken_++];
  }
  void discard_waiting() override {}
  void wait_any_key() override {}

 private:
  std::vector<Key> keys_;
  std::size_t taken_ = 0;
  std::multimap<std::size_t, std::function<void()>> looks_;
};

std::string letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

std::string cursor(int line, int column) {
  return std::to_string(line) + "," + std::to_string(column);
}

// The console on a terminal's screen of `width` × `height`, with its keys scripted. The window
// keeps that size until `resize_window`.
struct TerminalScreen {
  TerminalScreen(int width, int height)
      : terminal(width, height), output(terminal, width, height, true, [this] { return window; }) {}

  // The window takes a new size: the terminal shows anything then, and the console is told, as
  // the run's redraw request tells it.
  void resize_window(int lines, int columns) {
    window = {lines, columns};
    terminal.screen.resize(columns, lines);
    output.redraw();
  }

  // Every line of the model, trailing blanks cut.
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    const ScreenModel& model = output.model();
    for (int line = 1; line <= model.height(); ++line) {
      std::string text;
      for (int column = 1; column <= model.width(); ++column) {
        text += static_cast<char>(model.cell(line, column).byte);
      }
      text.erase(text.find_last_not_of(' ') + 1);
      lines.push_back(text);
    }
    return lines;
  }
  std::string model_cursor() const {
    return cursor(output.model().cursor_line(), output.model().cursor_column());
  }
  std::string shown_cursor() const {
    return cursor(terminal.screen.cursor_line(), terminal.screen.cursor_column());
  }
  // Lines "L1", "L2" and so on, up to the line before `line`.
  void print_lines_before(int line) {
    for (int number = 1; number < line; ++number) {
      std::string text = "L";
      text += std::to_string(number);
      console.print_line(text);
    }
  }
  // The terminal shows the model; to be called when it is up to date.
  void expect_terminal_shows_model() const {
    EXPECT_EQ(terminal.screen.differences(output.model(), true), "");
    EXPECT_EQ(terminal.screen.faults(), std::vector<std::string>{});
  }

  platform::WindowSize window;  // 0 x 0: it cannot tell, taken as the model's size
  AnsiTerminal terminal;
  TerminalConsoleOutput output;
  ScriptedKeys keys;
  Console console{output, keys};
};

TEST(TerminalConsole, LongAnswerOnTheLastTextLineWrapsAndScrollsTheTextAreaOnly) {
  TerminalScreen s(20, 6);  // text area: lines 1 to 5
  s.print_lines_before(5);
  const std::string answer = letters(25);
  s.keys.type(std::string(1, CTRL_T) + answer + "\r");
  s.keys.look_before(answer.size() + 1, [&] {  // just before Enter
    EXPECT_EQ(s.lines(), (std::vector<std::string>{"L2", "L3", "L4", "P? abcdefghijklmnopq",
                                                   "rstuvwxy", "1       2"}));
    EXPECT_EQ(s.model_cursor(), cursor(5, 9));
    s.expect_terminal_shows_model();
    EXPECT_EQ(s.shown_cursor(), cursor(5, 9));
    EXPECT_TRUE(s.terminal.screen.cursor_visible());
  });
  EXPECT_EQ(s.console.prompt_line("P"), answer);
  EXPECT_EQ(s.lines(), (std::vector<std::string>{"L3", "L4", "P? abcdefghijklmnopq", "rstuvwxy", "",
                                                 "1       2"}));
  EXPECT_EQ(s.model_cursor(), cursor(5, 1));
  s.output.flush();
  s.expect_terminal_shows_model();
  EXPECT_FALSE(s.terminal.screen.cursor_visible());
}

TEST(TerminalConsole, WhatAShrinkingAnswerLeavesIsBlanked) {
  const struct {
    const char* name;
    std::string keys;  // before Enter
    std::vector<std::string> lines;
    std::string cursor;
  } cases[] = {
      {"Backspace from two lines to one",
       letters(20) + std::string(5, BACKSPACE),
       {"P? abcdefghijklmno", ""},
       cursor(1, 19)},
      {"Esc on two lines", letters(20) + ESC, {"P?", ""}, cursor(1, 4)},
      {"Ctrl+End after Home", letters(6) + HOME + CTRL_END, {"P?", ""}, cursor(1, 4)},
      {"Del after Home", letters(6) + HOME + DEL, {"P? bcdef", ""}, cursor(1, 4)},
      {"Backspace at 0", letters(3) + HOME + BACKSPACE, {"P? bc", ""}, cursor(1, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalScreen s(20, 6);
    s.keys.type(c.keys + "\r");
    s.keys.look_before(c.keys.size(), [&] {
      const std::vector<std::string> lines = s.lines();
      EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), c.lines);
      EXPECT_EQ(s.model_cursor(), c.cursor);
      s.expect_terminal_shows_model();
      EXPECT_EQ(s.shown_cursor(), c.cursor);
    });
    s.console.prompt_line("P");
  }
}

TEST(TerminalConsole, AnswerEndingAtTheRightEdgeShowsTheCursorInColumn1OfTheNextLine) {
  const struct {
    int prompt_line;
    std::vector<std::string> lines;  // the text area, before Enter
    std::string cursor;
  } cases[] = {
      {2, {"L1", "P? abcdefghijklmnopq", "", "", ""}, cursor(3, 1)},
      // On the last text line the text area scrolls to make room for the cursor.
      {5, {"L2", "L3", "L4", "P? abcdefghijklmnopq", ""}, cursor(5, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("prompt on line " + std::to_string(c.prompt_line));
    TerminalScreen s(20, 6);
    s.print_lines_before(c.prompt_line);
    const std::string answer = letters(17);
    s.keys.type(answer + INS + "\r");
    const auto look = [&](int shape) {
      const std::vector<std::string> lines = s.lines();
      EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), c.lines);
      EXPECT_EQ(lines[5], "");  // the bottom line
      EXPECT_EQ(s.model_cursor(), c.cursor);
      s.expect_terminal_shows_model();
      EXPECT_EQ(s.shown_cursor(), c.cursor);
      EXPECT_TRUE(s.terminal.screen.cursor_visible());
      // Underline while the insert flag is false, block once Ins has set it.
      EXPECT_EQ(s.terminal.screen.cursor_shape(), shape);
    };
    s.keys.look_before(answer.size(), [&] { look(4); });
    s.keys.look_before(answer.size() + 1, [&] { look(2); });
    EXPECT_EQ(s.console.prompt_line("P"), answer);
  }
}

TEST(TerminalConsole, SmallerWindowAtAPromptShowsTheAnswersLineAndTheSameSizeAllOfTheScreen) {
  TerminalScreen s(40, 10);
  s.print_lines_before(8);
  s.keys.type("abc");
  s.keys.type("de\r");
  s.keys.look_before(3, [&] {
    s.resize_window(4, 12);
    // Lines 5 to 8, cut after column 12; the cursor behind the answer's third byte.
    const std::vector<std::string> expected = {"L5", "L6", "L7", "NAME? abc"};
    for (int row = 1; row <= 4; ++row)
      EXPECT_EQ(s.terminal.screen.line_text(row), expected[row - 1]);
    EXPECT_EQ(s.shown_cursor(), cursor(4, 10));
    EXPECT_TRUE(s.terminal.screen.cursor_visible());
    EXPECT_EQ(s.terminal.screen.faults(), std::vector<std::string>{});
  });
  s.keys.look_before(4, [&] {
    EXPECT_EQ(s.terminal.screen.line_text(4), "NAME? abcd");  // updates go on in the window
    s.resize_window(10, 40);
    s.expect_terminal_shows_model();
    EXPECT_EQ(s.shown_cursor(), cursor(8, 11));
    // Smaller and back between two updates: the terminal may show anything, and is drawn anew.
    s.resize_window(10, 40);
    s.expect_terminal_shows_model();
  });
  EXPECT_EQ(s.console.prompt_line("NAME"), "abcde");
}

TEST(TerminalConsole, EnterEndsTheLineOnWhichTheCursorStands) {
  const struct {
    const char* name;
    int prompt_line;
    std::string keys;   // before Enter
    std::string after;  // the cursor after Enter
    int scrolls;        // of the text area, by Enter's line end
  } cases[] = {
      {"one line", 1, "abc", cursor(2, 1), 0},
      {"two lines, the cursor at the end", 1, letters(20), cursor(3, 1), 0},
      {"two lines, the cursor on the first after Home", 1, letters(20) + HOME, cursor(2, 1), 0},
      {"ending at the right edge, the cursor on the next line", 1, letters(17), cursor(3, 1), 0},
      {"two lines on the last text line, after Home", 5, letters(20) + HOME, cursor(5, 1), 0},
      {"two lines on the last text line", 5, letters(20), cursor(5, 1), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalScreen s(20, 6);
    s.print_lines_before(c.prompt_line);
    s.keys.type(c.keys + "\r");
    std::vector<std::string> before_enter;
    s.keys.look_before(c.keys.size(), [&] { before_enter = s.lines(); });
    const std::string value = s.console.prompt_line("P");
    EXPECT_EQ(value, c.keys.substr(0, c.keys.find(HOME)));
    EXPECT_EQ(s.model_cursor(), c.after);
    std::vector<std::string> after_enter = s.lines();
    if (c.scrolls == 0) {
      EXPECT_EQ(after_enter, before_enter);  // the typed answer stays on the screen
    } else {
      EXPECT_EQ(std::vector<std::string>(after_enter.begin(), after_enter.begin() + 4),
                std::vector<std::string>(before_enter.begin() + 1, before_enter.begin() + 5));
      EXPECT_EQ(after_enter[4], "");
    }
  }
}

TEST(TerminalConsole, CtrlTSwitchesTheFunctionKeyLine) {
  const struct {
    int width;
    std::string labels;
  } cases[] = {
      {80, "1       2       3       4       5       6       7       8       9       10"},
      {20, "1       2"},
      {132,
       "1       2       3       4       5       6       7       8       9       10      11      "
       "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " columns");
    TerminalScreen s(c.width, 25);
    s.keys.type(std::string(1, CTRL_T) + "\r");
    s.console.prompt_line("P");
    EXPECT_TRUE(s.console.function_line());
    EXPECT_EQ(s.lines()[24], c.labels);
    s.output.flush();
    s.expect_terminal_shows_model();

    // clear_screen draws the labels again.
    s.console.print_line("TEXT");
    s.console.clear_screen();
    std::vector<std::string> cleared(24, "");
    cleared.push_back(c.labels);
    EXPECT_EQ(s.lines(), cleared);

    s.keys.type(std::string(1, CTRL_T) + "\r");
    s.console.prompt_line("P");
    EXPECT_FALSE(s.console.function_line());
    EXPECT_EQ(s.lines()[24], "");
    s.output.flush();
    s.expect_terminal_shows_model();
  }
}

TEST(TerminalConsole, FormFeedInATextClearsAsClearScreenDoesTheFunctionKeyLineIncluded) {
  TerminalScreen s(20, 6);
  s.keys.type(std::string(1, CTRL_T) + "\r");
  s.console.prompt_line("P");
  s.console.print_text(
      "AB\x0C"
      "C");
  EXPECT_EQ(s.lines(), (std::vector<std::string>{"C", "", "", "", "", "1       2"}));
  EXPECT_EQ(s.model_cursor(), cursor(1, 2));
}

TEST(TerminalConsole, FunctionKeyLineIsBlankedAtTheEndOfTheRun) {
  const struct {
    const char* name;
    std::function<void(Console&)> end;
  } cases[] = {
      {"normal end", [](Console&) {}},
      {"failure", [](Console&) { run::fail_run(run::FILE_NOT_FOUND, run::CallSite::current()); }},
      {"break", [](Console&) { run::break_run(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalScreen s(80, 25);
    datafile::ChannelTable channels;
    conversion::RunFrame frame(s.console, channels, false);
    s.keys.type(std::string(1, CTRL_T) + "\r");
    frame.execute([&] {
      s.console.prompt_line("P");
      EXPECT_NE(s.lines()[24], "");
      c.end(s.console);
    });
    EXPECT_EQ(s.lines()[24], "");
    s.expect_terminal_shows_model();
    EXPECT_EQ(s.terminal.screen.line_text(25), "");
  }
}

TEST(TerminalConsole, PromptEndingAtTheRightEdgeShowsTheCursorInColumn1OfTheNextLine) {
  TerminalScreen s(20, 6);
  s.print_lines_before(5);
  const std::string prompt = "ENTER FILE NAME 18";  // with "? " it fills the line
  s.keys.type("ab\r");
  s.keys.look_before(0, [&] {
    EXPECT_EQ(s.lines(), (std::vector<std::string>{"L2", "L3", "L4", prompt + "?", "", ""}));
    EXPECT_EQ(s.model_cursor(), cursor(5, 1));
    s.expect_terminal_shows_model();
    EXPECT_EQ(s.shown_cursor(), cursor(5, 1));
  });
  s.keys.look_before(2, [&] {
    EXPECT_EQ(s.lines()[4], "ab");
    EXPECT_EQ(s.model_cursor(), cursor(5, 3));
  });
  EXPECT_EQ(s.console.prompt_line(prompt), "ab");
}

TEST(TerminalConsole, EndsOfTheRunOnTheScreen) {
  const std::string report = "File not found in line No line number in module DE103    at address ";
  const auto nothing = [](TerminalScreen&) {};
  const struct {
    const char* name;
    std::string typed;  // at the prompt, on line 1
    std::function<void(TerminalScreen&)> before_the_run;
    std::function<void(TerminalScreen&)> after_the_prompt;
    std::vector<std::string> lines;  // from line 1; the place of a failure left out
    std::string cursor;
  } cases[] = {
      {"a failure after the answer",
       "zk.csv\r",
       nothing,
       [](TerminalScreen&) { run::fail_run(run::FILE_NOT_FOUND, run::CallSite::current()); },
       {"P? zk.csv", "", report, "", "Hit any key to return to system", ""},
       cursor(6, 1)},
      {"Ctrl+C at the prompt",
       "abc\x03",
       nothing,
       nothing,
       {"P? abc*Break*", "Hit any key to return to system", ""},
       cursor(3, 1)},
      // Ctrl+Break at the prompt: the request is acted on while the console waits for a key,
      // here with the edit position on the "c".
      {"Ctrl+Break at the prompt",
       "abcdef\x0B\x1C\x1C",
       [](TerminalScreen& s) { s.keys.look_before(9, [] { run::break_run(); }); },
       nothing,
       {"P? ab*Break*", "Hit any key to return to system", ""},
       cursor(3, 1)},
      {"Ctrl+Break while the conversion works",
       "zk.csv\r",
       nothing,
       [](TerminalScreen& s) {
         s.console.print_line("WORKING");
         run::break_run();
       },
       {"P? zk.csv", "WORKING", "*Break*", "Hit any key to return to system", ""},
       cursor(5, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalScreen s(80, 25);
    datafile::ChannelTable channels;
    conversion::RunFrame frame(s.console, channels, true);
    s.keys.type(c.typed);
    c.before_the_run(s);
    frame.execute([&] {
      s.console.prompt_line("P");
      c.after_the_prompt(s);
    });
    std::vector<std::string> lines = s.lines();
    lines.resize(c.lines.size());
    for (std::string& line : lines) {
      if (line.starts_with(report)) line.resize(report.size());  // the place varies
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(s.model_cursor(), c.cursor);
    s.expect_terminal_shows_model();
    EXPECT_FALSE(s.terminal.screen.cursor_visible());
  }
}

// The same console on a console of character cells: the cells show the model at every look, and
// the cursor its shape.
TEST(TerminalConsole, OnAConsoleOfCellsShowsTheDialogueAndTheCursorOfTheInsertFlag) {
  using CellCursor = platform::ScreenCells::Cursor;
  testing::ConsoleCells cells(20, 6);
  ScriptedKeys keys;
  {
    TerminalConsoleOutput output(std::make_unique<CellScreenRenderer>(cells), 20, 6);
    Console console(output, keys);
    const auto shows_model = [&] {
      EXPECT_EQ(cells.differences(output.model()), "");
      EXPECT_EQ(cells.faults(), std::vector<std::string>{});
    };
    console.clear_screen();
    console.print_line("BANNER");
    keys.type(letters(17) + INS + "x\r");
    keys.look_before(17, [&] {  // before Ins: the answer ends at the right edge
      shows_model();
      EXPECT_EQ(cells.line_text(2), "P? abcdefghijklmnopq");
      EXPECT_EQ(std::pair(cells.cursor_line(), cells.cursor_column()), std::pair(3, 1));
      EXPECT_EQ(cells.cursor(), CellCursor::underline);
    });
    keys.look_before(18, [&] {
      shows_model();
      EXPECT_EQ(cells.cursor(), CellCursor::half_block);
    });
    EXPECT_EQ(console.prompt_line("P"), letters(17) + "x");
    output.write_plain("\r\nreport\r\n");
    output.flush();
    shows_model();
    EXPECT_EQ(cells.cursor(), CellCursor::hidden);
    EXPECT_EQ(std::pair(cells.cursor_line(), cells.cursor_column()), std::pair(6, 1));
  }
  // The run's end gives the cursor back as it was before.
  EXPECT_EQ(cells.cursor(), CellCursor::initial);
  EXPECT_EQ(cells.line_text(3), "x");
  EXPECT_EQ(cells.line_text(5), "report");
}

TEST(TerminalConsole, SplitOutputSendsTheTextsToTheStreamAndTheEchoToTheScreen) {
  CapturedOutput standard_output;
  AnsiTerminal terminal(20, 6);
  StreamConsoleOutput texts(standard_output, 20);
  TerminalConsoleOutput screen(terminal, 20, 6, true);
  SplitConsoleOutput split(texts, screen);
  ScriptedKeys keys;
  Console console(split, keys);

  console.clear_screen();
  console.print_line("BANNER");
  keys.type("ab\r");
  keys.look_before(2, [&] {  // before Enter
    EXPECT_EQ(standard_output.log, "BANNER\r\nP? ");
    EXPECT_EQ(terminal.screen.line_text(1), "ab");
    EXPECT_TRUE(terminal.screen.cursor_visible());
  });
  EXPECT_EQ(console.prompt_line("P"), "ab");
  split.write_plain("\r\nreport\r\n");
  split.flush();
  EXPECT_EQ(standard_output.log, "BANNER\r\nP? ab\r\n\r\nreport\r\n");
  EXPECT_TRUE(std::any_of(terminal.writes.begin(), terminal.writes.end(), [](const auto& write) {
    return write.find("\x1b[2J") != std::string::npos;
  }));  // the screen was cleared
  EXPECT_EQ(terminal.screen.differences(screen.model(), true), "");
  for (int line = 1; line <= 6; ++line) {
    EXPECT_EQ(terminal.screen.line_text(line), line == 1 ? "ab" : "") << "line " << line;
  }
}

}  // namespace
}  // namespace de103::console
