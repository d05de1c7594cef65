// The window changing its size during a run: at the prompt and while the conversion works the
// screen shows what fits of the screen of the start, and back at that size all of it, as an
// unresized run shows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_terminal/large_input.h"
#include "e2e_terminal/terminal_run.h"

namespace de103::e2e_terminal {
namespace {

const std::string NAME(NAME_PROMPT);
const std::string CONTINUE(CONTINUE_PROMPT);

// A window size, and the line of the 80 x 25 screen that it must show at its top.
struct Window {
  int lines;
  int columns;
  int first_line;
};

// Whether a window shows its part of the screen of the start: `screen` (from the top, the rest
// blank) from line `first_line`, each line cut at the window's width, with the cursor, when
// `cursor_column` is not 0, at its place there.
std::function<bool(const Screen&)> window_shows(const Window& window,
                                                const std::vector<std::string>& screen,
                                                int cursor_line, int cursor_column) {
  std::vector<std::string> part;
  for (int line = window.first_line; line < window.first_line + window.lines; ++line) {
    const std::size_t at = static_cast<std::size_t>(line - 1);
    part.push_back(at < screen.size()
                       ? screen[at].substr(0, static_cast<std::size_t>(window.columns))
                       : std::string());
  }
  return [=](const Screen& s) {
    if (s.width() != window.columns || s.height() != window.lines || !s.shows(part)) return false;
    if (cursor_column == 0) return !s.cursor_visible();
    return s.cursor_visible() && s.cursor_line() == cursor_line - window.first_line + 1 &&
           s.cursor_column() == std::min(cursor_column, window.columns);
  };
}

std::string described(const Window& window) {
  return std::to_string(window.columns) + " x " + std::to_string(window.lines);
}

// Answers the last prompt of a run that has converted and returns how the run ended.
::testing::AssertionResult finish(TerminalRun& run, const std::string& answer, RunEnd& end) {
  if (auto closing = run.wait_for_lines(
          lines_after_banner({NAME + answer, "", "FINISHED", "", CONTINUE}), "the last prompt");
      !closing) {
    return closing;
  }
  run.keys({"Enter"});
  return run.wait_for_end(end);
}

using WindowSizeTest = TerminalTest<>;

TEST_F(WindowSizeTest, AtThePromptShowsWhatFitsAndBackAtTheStartSizeEndsAsAnUnresizedRun) {
  RunEnd unresized;
  {
    TerminalRun run;
    run.put_file("ZK.CSV", example_input());
    run.start();
    ASSERT_TRUE(prompt_waiting(run));
    run.type("zk.csv");
    run.keys({"Enter"});
    ASSERT_TRUE(finish(run, "zk.csv", unresized));
  }

  TerminalRun run;
  run.put_file("ZK.CSV", example_input());
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  run.type("zk");
  const int line = 16;
  const int column = NAME_ANSWER_COLUMN + 2;
  // 20 lines hold the prompt's line 16; 10 lines show lines 7 to 16, the prompt's at the bottom.
  for (const Window& window : {Window{20, 60, 1}, Window{10, 50, 7}, Window{25, 40, 1}}) {
    run.resize(window.lines, window.columns);
    ASSERT_TRUE(run.wait_for(window_shows(window, lines_after_banner({NAME + "zk"}), line, column),
                             "the part of the screen that fits " + described(window)));
  }
  const Window small{10, 50, 7};
  run.resize(small.lines, small.columns);
  run.type(".csv");
  ASSERT_TRUE(
      run.wait_for(window_shows(small, lines_after_banner({NAME + "zk.csv"}), line, column + 4),
                   "the answer typed on in the small window"));

  run.resize(TerminalRun::HEIGHT, TerminalRun::WIDTH);
  std::vector<std::string> whole = lines_after_banner({NAME + "zk.csv"});
  whole.resize(TerminalRun::HEIGHT);
  ASSERT_TRUE(run.wait_for(
      [&](const Screen& s) {
        return answer_shown(NAME + "zk.csv", line, column + 4)(s) && s.shows(whole);
      },
      "the whole screen again"));
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(finish(run, "zk.csv", end));
  EXPECT_EQ(end.screen, unresized.screen);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_EQ(read_file(run.folder() / "ZK.TXT"), example_report());
}

TEST_F(WindowSizeTest, WhileConvertingShowsWhatFitsAndBackAtTheStartSizeEndsAsAnUnresizedRun) {
  RunEnd unresized;
  {
    TerminalRun run;
    ASSERT_TRUE(converting_large_input(run));
    ASSERT_TRUE(finish(run, "large.csv", unresized));
  }

  TerminalRun run;
  ASSERT_TRUE(converting_large_input(run));
  // Ctrl+S holds the conversion at its next check, so that it cannot end before each window
  // has been looked at, however fast the machine; the run draws the screen again for a new
  // size at a check and while held alike.
  run.keys({"C-s"});
  const std::vector<std::string> converting = lines_after_banner({NAME + "large.csv"});
  // The cursor is out of sight on line 17, below the answer: 10 lines show lines 8 to 17.
  for (const Window& window : {Window{20, 60, 1}, Window{10, 50, 8}}) {
    run.resize(window.lines, window.columns);
    ASSERT_TRUE(run.wait_for(window_shows(window, converting, 17, 0),
                             "the part of the screen that fits " + described(window)));
  }
  run.resize(TerminalRun::HEIGHT, TerminalRun::WIDTH);
  // Any key resumes the run, and is used up by it.
  run.type("x");
  RunEnd end;
  ASSERT_TRUE(finish(run, "large.csv", end));
  EXPECT_EQ(end.screen, unresized.screen);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_TRUE(LargeInput::get().is_its_report(run.folder() / "LARGE.TXT"));
}

}  // namespace
}  // namespace de103::e2e_terminal
