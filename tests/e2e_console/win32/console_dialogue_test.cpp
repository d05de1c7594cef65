// The dialogue in a real Windows console: the cleared screen, the banner and the prompt, the
// worked example, the editing keys and the glyphs as the console's key records bring them, the
// breaks at a prompt, the failure report with its wait for a key, a change of the window's size,
// and the console given back as it was after each run.

#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e_console/win32/console_run.h"

namespace de103::e2e_console {
namespace {

const std::string NAME(NAME_PROMPT);
const std::string CONTINUE(CONTINUE_PROMPT);

constexpr std::uint16_t GREY_ON_BLACK = 0x07;

// The cursor as the program shows it while an answer is typed, in per cent of a cell.
constexpr int UNDERLINE = 25;
constexpr int HALF_BLOCK = 50;

// The screen while the answer is typed: line `line` shows `text`, the cursor visible at `column`
// of it, of `size`.
std::function<bool(const ConsoleScreen&)> answer_shown(const std::string& text, int line,
                                                       int column, int size = UNDERLINE) {
  return [=](const ConsoleScreen& screen) {
    return screen.line(line) == padded(text) && screen.cursor_line() == line &&
           screen.cursor_column() == column && screen.cursor_visible() &&
           screen.cursor_size() == size;
  };
}

::testing::AssertionResult prompt_waiting(ConsoleRun& run) {
  return run.wait_for(answer_shown(NAME, 16, NAME_ANSWER_COLUMN), "the prompt waiting");
}

// Every run gives the console back: its modes, the cursor's size and visibility and the
// attribute of what is written next, as they were before it.
::testing::AssertionResult console_restored(const ConsoleRun& run) {
  const ConsoleSettings now = ConsoleRun::settings_now();
  if (now == run.settings_before()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the console had " << describe(run.settings_before())
                                       << "\n                now has " << describe(now);
}

// Ends a run that waits at a prompt: Ctrl+C, then a key.
void break_off(ConsoleRun& run) {
  run.press('C', LEFT_CTRL_PRESSED, 3);
  ASSERT_TRUE(
      run.wait_for([](const ConsoleScreen& s) { return s.find("*Break*").first != 0; }, "*Break*"));
  int exit_code = -1;
  ASSERT_TRUE(run.press_key_until_end(exit_code));
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(console_restored(run));
}

using ConsoleDialogue = ConsoleTest;

TEST_F(ConsoleDialogue, StartsClearedLightGreyOnBlackWithTheBannerAndThePromptWaitingBehindIt) {
  ConsoleRun run;
  run.start();
  std::vector<std::string> expected = lines_after_banner({NAME});
  expected.resize(HEIGHT);
  ASSERT_TRUE(run.wait_for(
      [&](const ConsoleScreen& s) {
        return s.shows(expected) && s.cursor_line() == 16 &&
               s.cursor_column() == NAME_ANSWER_COLUMN && s.cursor_visible() &&
               s.cursor_size() == UNDERLINE;
      },
      "the banner and the prompt, with the underline cursor right behind \"? \""));
  const ConsoleScreen& screen = run.screen();
  for (int line = 1; line <= HEIGHT; ++line) {
    for (int column = 1; column <= WIDTH; ++column) {
      ASSERT_EQ(screen.attribute(line, column), GREY_ON_BLACK)
          << "line " << line << ", column " << column << "\n"
          << screen.dump();
    }
  }
  break_off(run);
}

TEST_F(ConsoleDialogue, ConvertsTheWorkedExampleAndEndsWhereTheLastOutputLeftTheCursor) {
  {
    // The same conversion without the dialogue: when it fails, so does this test, and the
    // failure tells that the conversion itself, not the console, is at fault.
    const e2e::TempDir dir;
    dir.write("ZK.CSV", e2e::example_input());
    const e2e::RunResult batch = e2e::run_de103_with(dir, {"ZK.CSV"});
    ASSERT_TRUE(dir.exists("ZK.TXT") && dir.read("ZK.TXT") == e2e::example_report())
        << "the conversion without the dialogue does not give the example's report:\n"
        << e2e::describe(batch);
  }
  ConsoleRun run;
  run.put_file("ZK.CSV", e2e::example_input());
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  run.type("ZK.CSV");
  ASSERT_TRUE(
      run.wait_for(answer_shown(NAME + "ZK.CSV", 16, NAME_ANSWER_COLUMN + 6), "the answer typed"));
  run.press(VK_RETURN, 0, L'\r');
  ASSERT_TRUE(run.wait_for(
      [](const ConsoleScreen& s) {
        return s.shows(lines_after_banner({NAME + "ZK.CSV", "", "FINISHED", "", CONTINUE})) &&
               s.cursor_line() == 20 && s.cursor_column() == static_cast<int>(CONTINUE.size()) + 1;
      },
      "the closing lines"));
  run.press(VK_RETURN, 0, L'\r');
  int exit_code = -1;
  ASSERT_TRUE(run.wait_for_end(exit_code));
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(console_restored(run));
  const ConsoleScreen& end = run.screen();
  EXPECT_TRUE(end.shows(lines_after_banner({NAME + "ZK.CSV", "", "FINISHED", "", CONTINUE, ""})))
      << end.dump();
  EXPECT_EQ(std::pair(end.cursor_line(), end.cursor_column()), std::pair(21, 1)) << end.dump();
  EXPECT_EQ(e2e::read_file(run.folder() / "ZK.TXT"), e2e::example_report());
}

// One key sent to the prompt, and the answer, edit position and cursor that must follow.
struct EditStep {
  const char* name;
  std::string typed;  // characters, or
  WORD key;           // a key with its control state
  DWORD state;
  std::string answer;
  int position;
  int cursor_size;
};

void PrintTo(const EditStep& step, std::ostream* os) {
  *os << step.name;
}

TEST_F(ConsoleDialogue, ShowsTheAnswerEditPositionAndCursorShapeAfterEveryEditingKey) {
  const EditStep steps[] = {
      {"old", "old", 0, 0, "old", 3, UNDERLINE},
      {"Tab", "", VK_TAB, 0, "old     ", 8, UNDERLINE},
      {"Esc", "", VK_ESCAPE, 0, "", 0, UNDERLINE},
      {"text", "xabc def.csv", 0, 0, "xabc def.csv", 12, UNDERLINE},
      {"Home", "", VK_HOME, ENHANCED_KEY, "xabc def.csv", 0, UNDERLINE},
      {"Backspace at 0", "", VK_BACK, 0, "abc def.csv", 0, UNDERLINE},
      {"Del", "", VK_DELETE, ENHANCED_KEY, "bc def.csv", 0, UNDERLINE},
      {"Ctrl+Right", "", VK_RIGHT, LEFT_CTRL_PRESSED | ENHANCED_KEY, "bc def.csv", 3, UNDERLINE},
      {"Right", "", VK_RIGHT, ENHANCED_KEY, "bc def.csv", 4, UNDERLINE},
      {"Ctrl+Left", "", VK_LEFT, LEFT_CTRL_PRESSED | ENHANCED_KEY, "bc def.csv", 3, UNDERLINE},
      {"Ctrl+Left again", "", VK_LEFT, LEFT_CTRL_PRESSED | ENHANCED_KEY, "bc def.csv", 0,
       UNDERLINE},
      {"Ins", "", VK_INSERT, ENHANCED_KEY, "bc def.csv", 0, HALF_BLOCK},
      {"inserted", "zk", 0, 0, "zkbc def.csv", 2, HALF_BLOCK},
      {"Ctrl+End", "", VK_END, LEFT_CTRL_PRESSED | ENHANCED_KEY, "zk", 2, UNDERLINE},
      {"added", ".cxx", 0, 0, "zk.cxx", 6, UNDERLINE},
      {"Left", "", VK_LEFT, ENHANCED_KEY, "zk.cxx", 5, UNDERLINE},
      {"Left again", "", VK_LEFT, ENHANCED_KEY, "zk.cxx", 4, UNDERLINE},
      {"typed over", "SV", 0, 0, "zk.cSV", 6, UNDERLINE},
      {"Up, without a function", "", VK_UP, ENHANCED_KEY, "zk.cSV", 6, UNDERLINE},
      {"F1, without a text", "", VK_F1, 0, "zk.cSV", 6, UNDERLINE},
      {"Shift alone", "", VK_SHIFT, SHIFT_PRESSED, "zk.cSV", 6, UNDERLINE},
      {"End", "", VK_END, ENHANCED_KEY, "zk.cSV", 6, UNDERLINE},
  };
  ConsoleRun run;
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  for (const EditStep& step : steps) {
    SCOPED_TRACE(::testing::PrintToString(step));
    if (step.typed.empty()) {
      run.press(step.key, step.state);
    } else {
      run.type(step.typed);
    }
    ASSERT_TRUE(run.wait_for(
        answer_shown(NAME + step.answer, 16, NAME_ANSWER_COLUMN + step.position, step.cursor_size),
        "the answer \"" + step.answer + "\" at position " + std::to_string(step.position)));
  }
  break_off(run);
}

TEST_F(ConsoleDialogue, TypedBytesAreShownAsTheDosScreensGlyphs) {
  ConsoleRun run;
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  // Ctrl+A types the byte 1, whose glyph is a smiling face; é is the byte 82h of code page 437.
  run.press('A', LEFT_CTRL_PRESSED, 1);
  run.type("\u00E9\u00DF");
  ASSERT_TRUE(run.wait_for(
      [](const ConsoleScreen& s) {
        return s.cursor_column() == NAME_ANSWER_COLUMN + 3 &&
               s.character(16, NAME_ANSWER_COLUMN) == u'\u263A' &&
               s.character(16, NAME_ANSWER_COLUMN + 1) == u'\u00E9' &&
               s.character(16, NAME_ANSWER_COLUMN + 2) == u'\u00DF';
      },
      "the glyphs of the bytes 1, 82h and E1h"));
  break_off(run);
}

// A break at the prompt, with the edit position two places before the end of "zk.csv".
struct PromptBreakCase {
  const char* name;
  std::function<void(ConsoleRun&)> keys;
  std::string line;  // the prompt's line after the break
};

void PrintTo(const PromptBreakCase& c, std::ostream* os) {
  *os << c.name;
}

class PromptBreak : public ConsoleTest, public ::testing::WithParamInterface<PromptBreakCase> {};

TEST_P(PromptBreak, ShowsBreakWhereTheSystemPutsItWaitsForAKeyAndEndsWith0) {
  const PromptBreakCase& c = GetParam();
  ConsoleRun run;
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  run.type("zk.csv");
  run.press(VK_LEFT, ENHANCED_KEY);
  run.press(VK_LEFT, ENHANCED_KEY);
  ASSERT_TRUE(run.wait_for(answer_shown(NAME + "zk.csv", 16, NAME_ANSWER_COLUMN + 4),
                           "the edit position at 4"));
  c.keys(run);
  ASSERT_TRUE(run.wait_for(
      [&](const ConsoleScreen& s) {
        return s.shows(lines_after_banner({c.line, std::string(KEY_WAIT), ""})) &&
               !s.cursor_visible();
      },
      "*Break* and the key wait"));
  int exit_code = -1;
  ASSERT_TRUE(run.press_key_until_end(exit_code));
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(console_restored(run));
  // The CR LF after the key, below the key wait's line.
  const ConsoleScreen& end = run.screen();
  EXPECT_EQ(std::pair(end.cursor_line(), end.cursor_column()), std::pair(18, 1)) << end.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PromptBreak,
    ::testing::Values(
        // Ctrl+C goes to the end of the answer first, as the key a console reports ...
        PromptBreakCase{"CtrlC", [](ConsoleRun& run) { run.press('C', LEFT_CTRL_PRESSED, 3); },
                        NAME + "zk.csv*Break*"},
        // ... and as the control event that wine's console on a terminal makes of it.
        PromptBreakCase{"CtrlCEvent", [](ConsoleRun& run) { run.control_c_event(); },
                        NAME + "zk.csv*Break*"},
        // Ctrl+Break writes at the edit position, over the rest of the answer.
        PromptBreakCase{
            "CtrlBreak",
            [](ConsoleRun& run) { run.press(VK_CANCEL, LEFT_CTRL_PRESSED | ENHANCED_KEY); },
            NAME + "zk.c*Break*"},
        PromptBreakCase{"CtrlBreakAtTheEnd",
                        [](ConsoleRun& run) {
                          run.press(VK_END, ENHANCED_KEY);
                          run.press(VK_CANCEL, LEFT_CTRL_PRESSED | ENHANCED_KEY);
                        },
                        NAME + "zk.csv*Break*"},
        // With Alt held down Ctrl+Break does not act: the answer goes on.
        PromptBreakCase{"AltCtrlBreakThenCtrlC",
                        [](ConsoleRun& run) {
                          run.press(VK_CANCEL, LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED | ENHANCED_KEY);
                          run.press('C', LEFT_CTRL_PRESSED, 3);
                        },
                        NAME + "zk.csv*Break*"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text area's last `HEIGHT - 1` lines after `transcript` was written from the top, and
// `bottom` on the bottom line.
std::vector<std::string> screen_of(const std::vector<std::string>& transcript,
                                   const std::string& bottom) {
  const std::size_t shown = HEIGHT - 1;
  std::vector<std::string> lines(
      transcript.end() - static_cast<std::ptrdiff_t>(std::min(shown, transcript.size())),
      transcript.end());
  lines.resize(shown);
  lines.push_back(bottom);
  return lines;
}

// The function-key line: the key numbers 1 to 10 at columns 1, 9, ..., 73.
std::string function_key_line() {
  std::string line;
  for (int key = 1; key <= 10; ++key) {
    line += std::to_string(key);
    line.resize(static_cast<std::size_t>(key * 8), ' ');
  }
  return line;
}

TEST_F(ConsoleDialogue, ScrollsTheTextAreaAndLeavesTheBottomLineAlone) {
  ConsoleRun run;
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  run.press('T', LEFT_CTRL_PRESSED, 20);  // Ctrl+T: the function-key line
  std::vector<std::string> transcript = lines_after_banner({NAME});
  ASSERT_TRUE(
      run.wait_for_lines(screen_of(transcript, function_key_line()), "the function-key line"));

  // Each refused answer takes three more lines; the third round's prompt would be on line 25.
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    run.type("A,B");
    run.press(VK_RETURN, 0, L'\r');
    transcript.back() += "A,B";
    for (const char* line : {"", "Redo from start", NAME.c_str()}) transcript.push_back(line);
    const int prompt_line = std::min(16 + 3 * round, 24);
    ASSERT_TRUE(run.wait_for(
        [&](const ConsoleScreen& s) {
          return s.shows(screen_of(transcript, function_key_line())) &&
                 s.cursor_line() == prompt_line && s.cursor_column() == NAME_ANSWER_COLUMN;
        },
        "the prompt on line " + std::to_string(prompt_line)));
  }

  // An answer that runs past line 24 scrolls the text area as it is typed.
  const std::string answer(60, 'x');
  run.type(answer);
  transcript.back() += answer.substr(0, 52);
  transcript.push_back(answer.substr(52));
  ASSERT_TRUE(run.wait_for(
      [&](const ConsoleScreen& s) {
        return s.shows(screen_of(transcript, function_key_line())) && s.cursor_line() == 24 &&
               s.cursor_column() == 9;
      },
      "the answer's second line on line 24"));

  // The key wait writes like a teletype: down onto the bottom line, where the whole screen
  // scrolls; at the end the function-key line is blanked.
  run.press('C', LEFT_CTRL_PRESSED, 3);
  transcript.back() += "*Break*";
  std::string bottom = function_key_line();
  bottom.replace(0, KEY_WAIT.size(), KEY_WAIT);
  ASSERT_TRUE(run.wait_for_lines(screen_of(transcript, bottom),
                                 "\"Hit any key to return to system\" on the bottom line"));
  int exit_code = -1;
  ASSERT_TRUE(run.press_key_until_end(exit_code));
  std::vector<std::string> scrolled = screen_of(transcript, bottom);
  scrolled.erase(scrolled.begin());
  scrolled.push_back("");
  EXPECT_TRUE(run.screen().shows(scrolled)) << run.screen().dump();
  EXPECT_EQ(exit_code, 0);
  EXPECT_TRUE(console_restored(run));
}

// Ctrl+PrtSc, the real key, switches the printer copy on and types nothing; with no printer the
// copy of the answer then fails when Enter is pressed.
TEST_F(ConsoleDialogue, CtrlPrtScSwitchesThePrinterCopyOnWhichFailsWithoutAPrinter) {
  DWORD size = 0;
  ::GetDefaultPrinterW(nullptr, &size);
  if (size != 0) GTEST_SKIP() << "a default printer is set up: the copy would be printed";
  ConsoleRun run;
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  run.type("zk");
  run.press(VK_SNAPSHOT, LEFT_CTRL_PRESSED | ENHANCED_KEY);
  run.type(".csv");
  ASSERT_TRUE(run.wait_for(answer_shown(NAME + "zk.csv", 16, NAME_ANSWER_COLUMN + 6),
                           "the answer, with nothing typed by the printer key"));
  run.press(VK_RETURN, 0, L'\r');
  static const std::regex REPORT(
      "Device timeout in line No line number in module DE103    at address "
      "[0-9A-F]{4}:[0-9A-F]{4} *");
  ASSERT_TRUE(run.wait_for(
      [](const ConsoleScreen& s) {
        return s.shows(lines_after_banner({NAME + "zk.csv", ""})) &&
               std::regex_match(s.line(18), REPORT) && s.line(19) == padded("") &&
               s.line(20) == padded(KEY_WAIT);
      },
      "the failure report of the printer and the key wait"));
  int exit_code = -1;
  ASSERT_TRUE(run.press_key_until_end(exit_code));
  EXPECT_EQ(exit_code, 255);
  EXPECT_TRUE(console_restored(run));
}

// The screen keeps the size of the start; a window of another size shows the part of it that
// keeps the answer in sight, and the window of the start all of it again.
TEST_F(ConsoleDialogue, WindowOfAnotherSizeShowsItsPartOfTheScreenAndTheSizeOfTheStartAllOfIt) {
  ConsoleRun run;
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  run.type("zk.csv");
  ASSERT_TRUE(
      run.wait_for(answer_shown(NAME + "zk.csv", 16, NAME_ANSWER_COLUMN + 6), "the answer typed"));

  const std::vector<std::string> whole = lines_after_banner({NAME + "zk.csv"});
  // 12 lines of 40 columns: lines 5 to 16, cut after column 40.
  run.resize(40, 12);
  ASSERT_TRUE(run.wait_for(
      [&](const ConsoleScreen& s) {
        for (int line = 1; line <= 12; ++line) {
          const std::string expected = whole[static_cast<std::size_t>(line + 3)].substr(0, 40);
          if (s.line(line) != expected + std::string(40 - expected.size(), ' ')) return false;
        }
        return s.width() == 40 && s.cursor_line() == 12 &&
               s.cursor_column() == NAME_ANSWER_COLUMN + 6 && s.cursor_visible();
      },
      "lines 5 to 16 in a window of 12 lines"));

  run.resize(WIDTH, HEIGHT);
  ASSERT_TRUE(run.wait_for(
      [&](const ConsoleScreen& s) {
        return s.width() == WIDTH && s.shows(whole) && s.cursor_line() == 16 &&
               s.cursor_column() == NAME_ANSWER_COLUMN + 6;
      },
      "the whole screen again"));
  break_off(run);
}

TEST_F(ConsoleDialogue, FailureShowsTheReportWaitsForAKeyThatIsNotShownAndEndsWith255) {
  ConsoleRun run;
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  run.press(VK_RETURN, 0, L'\r');  // the empty file name

  static const std::regex REPORT(
      "Bad file name or number in line No line number in module DE103    at address "
      "[0-9A-F]{4}:[0-9A-F]{4}");
  ASSERT_TRUE(run.wait_for(
      [&](const ConsoleScreen& s) {
        // The report runs on into the next line of the screen.
        const std::string report = s.line(18) + s.line(19);
        return s.shows(lines_after_banner({NAME, ""})) &&
               std::regex_match(report.substr(0, report.find_last_not_of(' ') + 1), REPORT) &&
               s.line(20) == padded("") && s.line(21) == padded(KEY_WAIT) &&
               s.cursor_line() == 21 &&
               s.cursor_column() == static_cast<int>(KEY_WAIT.size()) + 1 && !s.cursor_visible();
      },
      "the failure report and the key wait"));
  const std::string report_lines[] = {run.screen().line(18), run.screen().line(19)};

  int exit_code = -1;
  ASSERT_TRUE(run.press_key_until_end(exit_code));
  EXPECT_EQ(exit_code, 255);
  EXPECT_TRUE(console_restored(run));
  const ConsoleScreen& end = run.screen();
  EXPECT_TRUE(end.shows(lines_after_banner(
      {NAME, "", report_lines[0], report_lines[1], "", std::string(KEY_WAIT), ""})))
      << end.dump();
  EXPECT_EQ(std::pair(end.cursor_line(), end.cursor_column()), std::pair(22, 1)) << end.dump();
}

}  // namespace
}  // namespace de103::e2e_console
