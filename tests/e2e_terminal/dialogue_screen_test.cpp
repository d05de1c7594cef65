// The dialogue on a real terminal: the cleared screen, the banner and the prompt, the answer
// as it is edited, long answers, refused answers, the long-name lines, scrolling and the
// function-key line, each checked on the screen of a tmux pane.

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e_terminal/terminal_run.h"

namespace de103::e2e_terminal {
namespace {

const std::string NAME(NAME_PROMPT);
const std::string CONTINUE(CONTINUE_PROMPT);

// The text area's lines as the screen shows them after `transcript` has been written from the
// top: its last 24 lines, the older ones scrolled away.
std::vector<std::string> text_area(const std::vector<std::string>& transcript) {
  const std::size_t shown = TerminalRun::HEIGHT - 1;
  std::vector<std::string> lines(
      transcript.end() - static_cast<std::ptrdiff_t>(std::min(shown, transcript.size())),
      transcript.end());
  lines.resize(shown);
  return lines;
}

std::vector<std::string> with_bottom_line(std::vector<std::string> text_lines,
                                          const std::string& bottom) {
  text_lines.resize(TerminalRun::HEIGHT - 1);
  text_lines.push_back(bottom);
  return text_lines;
}

// Ends a run that waits at a prompt: Ctrl+C, then a key.
void break_off(TerminalRun& run) {
  run.keys({"C-c"});
  RunEnd end;
  // The key has to wait until *Break* shows, so that it is not sent to the prompt. Screen lines
  // count from 1, and a line of 0 from find means that the text is not there. A failed ASSERT
  // leaves only this function, not the calling test, so callers use it as their last step.
  ASSERT_TRUE(
      run.wait_for([](const Screen& s) { return s.find("*Break*").first != 0; }, "*Break*"));
  ASSERT_TRUE(run.press_key_until_end(end));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
}

using ScreenTest = TerminalTest<>;

TEST_F(ScreenTest, StartsClearedLightGreyOnBlackWithTheBannerAndThePromptWaitingBehindIt) {
  TerminalRun run;
  run.start();

  const std::vector<std::string> expected =
      with_bottom_line(lines_after_banner({NAME}), std::string());
  ASSERT_TRUE(run.wait_for(
      [&](const Screen& screen) {
        return screen.shows(expected) && screen.cursor_line() == 16 &&
               screen.cursor_column() == NAME_ANSWER_COLUMN && screen.cursor_visible();
      },
      "the banner and the prompt, with the cursor visible right behind \"? \""));

  const Screen& screen = run.screen();
  for (int line = 1; line <= TerminalRun::HEIGHT; ++line) {
    for (int column = 1; column <= TerminalRun::WIDTH; ++column) {
      const Attribute& cell = screen.attribute(line, column);
      ASSERT_EQ(cell, (Attribute{LIGHT_GREY, BLACK}))
          << "line " << line << ", column " << column << " has colours " << cell.foreground
          << " on " << cell.background << "\n"
          << screen.dump();
    }
  }
  break_off(run);
}

// One key or text sent to the prompt, and the answer and edit position that must follow.
struct EditStep {
  std::string literal;            // typed as it is, or
  std::vector<std::string> keys;  // tmux key names
  std::string answer;
  // Counted from 0 at the answer's first byte, so position 3 is column 32 on the screen.
  int position;
};

// GoogleTest finds this by its name and argument type and uses it for the trace of each step. A
// step without a literal must name at least one key, as front is undefined on an empty vector.
void PrintTo(const EditStep& step, std::ostream* os) {
  *os << (step.literal.empty() ? step.keys.front() : "\"" + step.literal + "\"");
}

TEST_F(ScreenTest, ShowsTheAnswerAndTheEditPositionAfterEveryEditingKey) {
  TerminalRun run;
  run.put_file("ZK.CSV", example_input());
  run.start();
  // Each step starts from the answer and position that the one before it left, so a changed step
  // alters what the later ones must show. Ctrl+End, for example, cuts zkbc def.csv at position 2
  // only because zk has just been inserted there.
  const std::vector<EditStep> steps = {
      {"old", {}, "old", 3},
      {"", {"Tab"}, "old     ", 8},  // 5 blanks from position 3
      {"", {"Escape"}, "", 0},
      {"xabc def.csv", {}, "xabc def.csv", 12},
      {"", {"Home"}, "xabc def.csv", 0},
      {"", {"BSpace"}, "abc def.csv", 0},  // at position 0 it takes the byte at the position
      {"", {"DC"}, "bc def.csv", 0},
      {"", {"C-Right"}, "bc def.csv", 3},
      {"", {"Right"}, "bc def.csv", 4},
      {"", {"C-Left"}, "bc def.csv", 3},
      {"", {"C-Left"}, "bc def.csv", 0},
      {"", {"IC"}, "bc def.csv", 0},
      {"zk", {}, "zkbc def.csv", 2},  // inserted
      {"", {"C-End"}, "zk", 2},
      {".cxx", {}, "zk.cxx", 6},  // Ctrl+End ended inserting: added at the end
      {"", {"Left"}, "zk.cxx", 5},
      {"", {"Left"}, "zk.cxx", 4},
      {"SV", {}, "zk.cSV", 6},  // typed over
      {"", {"Tab"}, "zk.cSV  ", 8},
      {"", {"Tab"}, "zk.cSV          ", 16},  // 8 blanks from position 8
  };
  const int answer_column = NAME_ANSWER_COLUMN;
  ASSERT_TRUE(prompt_waiting(run));
  for (const EditStep& step : steps) {
    SCOPED_TRACE(::testing::PrintToString(step));
    if (step.literal.empty()) {
      for (const auto& key : step.keys) run.keys({key});
    } else {
      run.type(step.literal);
    }
    // Waiting after each step ties a failure to one key. It also keeps Escape apart from the text
    // after it: bytes that arrive together with ESC can be read as one key sequence.
    ASSERT_TRUE(run.wait_for(
        answer_shown(NAME + step.answer, 16, answer_column + step.position),
        "the answer \"" + step.answer + "\" at position " + std::to_string(step.position)));
  }

  // The answer's value loses its trailing blanks and is upper-cased: ZK.CSV.
  run.keys({"Enter"});
  ASSERT_TRUE(run.wait_for_lines(
      lines_after_banner({NAME + steps.back().answer, "", "FINISHED", "", CONTINUE}),
      "the closing lines"));
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  // ZK.CSV is the only input put in the folder, so a correct report also shows that the answer
  // zk.cSV with its 10 trailing blanks was read as that name.
  EXPECT_EQ(read_file(run.folder() / "ZK.TXT"), example_report());
}

// The cursor shape that the last DECSCUSR sequence (ESC [ n SP q) in `output` chose, or -1.
int cursor_shape(const std::string& output) {
  // The number may be left out, so the group can match nothing; that form means the same as 0, the
  // terminal's default shape.
  static const std::regex SHAPE("\x1b\\[([0-9]*) q");
  int shape = -1;
  // Runs through all matches, as only the last one tells the shape in force: an output with 4 and
  // later 2 gives 2.
  for (auto match = std::sregex_iterator(output.begin(), output.end(), SHAPE);
       match != std::sregex_iterator(); ++match) {
    shape = (*match)[1].length() == 0 ? 0 : std::stoi((*match)[1].str());
  }
  return shape;
}

// Of each pair the odd number is the blinking form and the even one the steady form. Either will
// do, and neither 0 nor -1 passes as an underline or a block.
bool is_underline(int shape) {
  return shape == 3 || shape == 4;
}
bool is_block(int shape) {
  return shape == 1 || shape == 2;
}

TEST_F(ScreenTest, CursorIsAnUnderlineWhenTypingOverAndABlockWhenInsertingThenAsBefore) {
  TerminalRun run(RunOptions{.record_output = true});
  run.put_file("ZK.CSV", example_input());
  run.start();
  auto shown = [&](const std::string& line, int column, bool (*shape)(int)) {
    // The returned check outlives this call, so it holds copies of the line, column and shape;
    // only the run, which lives as long as the test, is held by reference.
    return [&run, line, column, shape](const Screen& s) {
      return s.line(16) == padded(line) && s.cursor_line() == 16 && s.cursor_column() == column &&
             s.cursor_visible() && shape(cursor_shape(run.terminal_output()));
    };
  };
  const int answer_column = NAME_ANSWER_COLUMN;
  ASSERT_TRUE(run.wait_for(shown(NAME, answer_column, is_underline), "an underline cursor"));
  run.type("zkcsv");
  run.keys({"Left"});
  run.keys({"Left"});
  run.keys({"Left"});
  ASSERT_TRUE(
      run.wait_for(shown(NAME + "zkcsv", answer_column + 2, is_underline), "an underline cursor"));
  run.keys({"IC"});
  ASSERT_TRUE(run.wait_for(shown(NAME + "zkcsv", answer_column + 2, is_block), "a block cursor"));
  run.type(".");
  ASSERT_TRUE(run.wait_for(shown(NAME + "zk.csv", answer_column + 3, is_block), "a block cursor"));
  run.keys({"End"});
  ASSERT_TRUE(run.wait_for(shown(NAME + "zk.csv", answer_column + 6, is_underline),
                           "an underline cursor again"));

  // Every prompt starts typing over.
  run.keys({"IC"});
  ASSERT_TRUE(run.wait_for(shown(NAME + "zk.csv", answer_column + 6, is_block), "a block cursor"));
  run.keys({"Enter"});
  ASSERT_TRUE(run.wait_for(
      [&](const Screen& s) {
        return s.line(20) == padded(CONTINUE) && s.cursor_visible() &&
               is_underline(cursor_shape(run.terminal_output()));
      },
      "the last prompt with an underline cursor"));
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  // 0 gives the shape back to the terminal's default. It is polled for, so that the check does not
  // depend on how far the recording has come when the end is seen.
  EXPECT_TRUE(poll_until([&] { return cursor_shape(run.terminal_output()) == 0; }))
      << "the cursor shape is left at " << cursor_shape(run.terminal_output());
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
}

// An answer of 76 bytes behind the 28 of the prompt: 52 on the prompt's line, 24 on the next.
struct LongAnswerCase {
  const char* name;
  std::vector<std::string> keys_before_enter;
  int cursor_line;
  int cursor_column;
  // In both cases two below cursor_line: Enter moves to the next line, and an empty line is put
  // out before FINISHED.
  int finished_line;  // the line end after Enter starts from the cursor's line
};

void PrintTo(const LongAnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class LongAnswer : public TerminalTest<::testing::TestWithParam<LongAnswerCase>> {};

TEST_P(LongAnswer, RunsOnOverTheNextLineAndEndsWhereTheCursorStands) {
  const LongAnswerCase& c = GetParam();
  TerminalRun run;
  run.put_file("ZK.CSV", example_input());
  run.start();
  const std::string answer = std::string(70, ' ') + "zk.csv";
  const std::string first_line = NAME + answer.substr(0, 52);
  const std::string second_line = answer.substr(52);
  ASSERT_TRUE(prompt_waiting(run));

  run.type(answer);
  ASSERT_TRUE(run.wait_for(
      [&](const Screen& s) {
        return s.line(16) == padded(first_line) && s.line(17) == padded(second_line) &&
               s.cursor_line() == 17 && s.cursor_column() == 25;
      },
      "the answer over two lines"));
  for (const auto& key : c.keys_before_enter) run.keys({key});
  ASSERT_TRUE(run.wait_for(
      [&](const Screen& s) {
        return s.cursor_line() == c.cursor_line && s.cursor_column() == c.cursor_column;
      },
      "the cursor where the keys put it"));

  run.keys({"Enter"});
  std::vector<std::string> expected = lines_after_banner({first_line, second_line});
  expected.resize(static_cast<std::size_t>(c.finished_line - 1));
  for (const char* line : {"FINISHED", "", CONTINUE.c_str()}) expected.push_back(line);
  ASSERT_TRUE(run.wait_for_lines(expected, "the closing lines"));
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_EQ(read_file(run.folder() / "ZK.TXT"), example_report());
}

INSTANTIATE_TEST_SUITE_P(
    EnterPressed, LongAnswer,
    ::testing::Values(LongAnswerCase{"AtTheEnd", {}, 17, 25, 19},
                      // The line end starts from the answer's first line: the next output
                      // goes on the line that holds the answer's rest, which stays shown.
                      LongAnswerCase{"AfterHome", {"Home"}, 16, 29, 18}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, RefusedAnswerShowsRedoFromStartAndAsksAgainBelowIt) {
  TerminalRun run;
  run.put_file("ZK.CSV", example_input());
  run.start();
  ASSERT_TRUE(prompt_waiting(run));

  run.type("A,B");
  run.keys({"Enter"});
  ASSERT_TRUE(run.wait_for(
      [&](const Screen& s) {
        return s.shows(lines_after_banner({NAME + "A,B", "", "Redo from start", NAME, ""})) &&
               s.cursor_line() == 19 && s.cursor_column() == NAME_ANSWER_COLUMN &&
               s.cursor_visible();
      },
      "\"Redo from start\" and the prompt again"));

  run.type("zk.csv");
  run.keys({"Enter"});
  ASSERT_TRUE(
      run.wait_for_lines(lines_after_banner({NAME + "A,B", "", "Redo from start", NAME + "zk.csv",
                                             "", "FINISHED", "", CONTINUE}),
                         "the closing lines"));
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_EQ(read_file(run.folder() / "ZK.TXT"), example_report());
}

TEST_F(ScreenTest, LongNameShowsTheAliasLinesAndTheLastLineEndScrollsTheTextArea) {
  TerminalRun run;
  run.put_file("FundPrices2008.csv", example_input());
  run.start();
  ASSERT_TRUE(prompt_waiting(run));

  run.type("FUNDPRICES2008.CSV");
  run.keys({"Enter"});
  // Nine lines after the 15 of the banner part make exactly 24, so the last prompt sits at the
  // bottom of the text area without any scrolling yet.
  std::vector<std::string> transcript = lines_after_banner({
      NAME + "FUNDPRICES2008.CSV",
      "",
      "FILE NAME WAS GREATER THAN 8 CHARACTERS",
      "INPUT  FILE NAME USED: FUNDPR~1.CSV",
      "OUTPUT FILE NAME USED: FUNDPR~1.TXT",
      "",
      "FINISHED",
      "",
      CONTINUE,
  });
  ASSERT_TRUE(run.wait_for(
      [&](const Screen& s) {
        return s.shows(with_bottom_line(transcript, "")) && s.cursor_line() == 24 &&
               s.cursor_column() == static_cast<int>(CONTINUE.size()) + 1;
      },
      "the alias lines and the last prompt on line 24"));

  // The line end after the answer on line 24 scrolls the text area; the bottom line stays.
  run.keys({"Enter"});
  // The 25th line, still empty, makes text_area drop the first banner line.
  transcript.push_back("");
  ASSERT_TRUE(run.wait_for_lines(with_bottom_line(text_area(transcript), ""),
                                 "the text area scrolled by one line"));
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_EQ(read_file(run.folder() / "FUNDPR~1.TXT"), example_report());
  EXPECT_EQ(read_file(run.folder() / "FundPrices2008.csv"), example_input());
}

TEST_F(ScreenTest, ScrollsTheTextAreaAndLeavesTheBottomLineAlone) {
  TerminalRun run;
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  // With the function-key line on, the bottom line has something to lose.
  run.keys({"C-t"});
  // The model of everything written so far; the steps below add to it, and text_area picks the
  // part that must be visible. It has to follow the run exactly, since one missing line shifts the
  // later comparisons.
  std::vector<std::string> transcript = lines_after_banner({NAME});
  ASSERT_TRUE(run.wait_for_lines(with_bottom_line(text_area(transcript), function_key_line()),
                                 "the function-key line"));

  // Each refused answer takes three more lines; the third round's prompt would be on line 25.
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    run.type("A,B");
    run.keys({"Enter"});
    // The last line is the open prompt, so the answer belongs to it; the three new lines end in
    // the next prompt, which the next round fills in.
    transcript.back() += "A,B";
    for (const char* line : {"", "Redo from start", NAME.c_str()}) transcript.push_back(line);
    const int prompt_line = std::min(16 + 3 * round, 24);
    ASSERT_TRUE(run.wait_for(
        [&](const Screen& s) {
          return s.shows(with_bottom_line(text_area(transcript), function_key_line())) &&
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
      [&](const Screen& s) {
        return s.shows(with_bottom_line(text_area(transcript), function_key_line())) &&
               s.cursor_line() == 24 && s.cursor_column() == 9;
      },
      "the answer's second line on line 24"));

  // The key wait writes like a teletype: down onto the bottom line, where the whole screen
  // scrolls; at the end the function-key line is blanked.
  run.keys({"C-c"});
  transcript.back() += "*Break*";
  const std::string key_wait = "Hit any key to return to system";
  std::string bottom = function_key_line();
  // The text covers only its own 31 columns; the rest of the function-key line stays visible
  // behind it.
  bottom.replace(0, key_wait.size(), key_wait);
  ASSERT_TRUE(run.wait_for_lines(with_bottom_line(text_area(transcript), bottom),
                                 "\"Hit any key to return to system\" on the bottom line"));
  RunEnd end;
  ASSERT_TRUE(run.press_key_until_end(end));
  std::vector<std::string> scrolled = text_area(transcript);
  scrolled.erase(scrolled.begin());
  scrolled.push_back(bottom);
  ASSERT_TRUE(run.wait_for_lines(with_bottom_line(scrolled, ""), "the whole screen scrolled"));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
}

TEST_F(ScreenTest, CtrlTSwitchesTheFunctionKeyLineAndTheEndBlanksIt) {
  TerminalRun run;
  run.put_file("ZK.CSV", example_input());
  run.start();
  const int answer_column = NAME_ANSWER_COLUMN;
  ASSERT_TRUE(prompt_waiting(run));
  run.type("zk");

  // Ends with the line on, so that the steps after the loop run with it shown and the end has
  // something to blank.
  for (const bool on : {true, false, true}) {
    run.keys({"C-t"});
    const std::string bottom = on ? function_key_line() : std::string();
    ASSERT_TRUE(run.wait_for(
        [&](const Screen& s) {
          // Each switch must leave the half-typed answer and the cursor alone, and the .csv typed
          // later has to carry on from there.
          return s.line(25) == padded(bottom) && s.line(16) == padded(NAME + "zk") &&
                 s.cursor_line() == 16 && s.cursor_column() == answer_column + 2;
        },
        on ? "the key numbers 1 to 10 at columns 1, 9, ..., 73" : "a blank bottom line"));
  }

  run.type(".csv");
  run.keys({"Enter"});
  ASSERT_TRUE(run.wait_for_lines(
      with_bottom_line(lines_after_banner({NAME + "zk.csv", "", "FINISHED", "", CONTINUE}),
                       function_key_line()),
      "the closing lines above the function-key line"));
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_EQ(end.screen.line(25), padded("")) << end.screen.dump();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
}

// The worked example, under each of the terminal types that the system is meant for.
class WorkedExample : public TerminalTest<::testing::TestWithParam<const char*>> {};

TEST_P(WorkedExample, WritesTheReportByteForByteAndShowsTheWholeDialogue) {
  TerminalRun run(RunOptions{.term = GetParam()});
  run.put_file("ZK.CSV", example_input());
  run.start();
  ASSERT_TRUE(prompt_waiting(run));

  run.type("ZK.CSV");
  run.keys({"Enter"});
  ASSERT_TRUE(run.wait_for(
      [&](const Screen& s) {
        return s.shows(with_bottom_line(
                   lines_after_banner({NAME + "ZK.CSV", "", "FINISHED", "", CONTINUE}), "")) &&
               s.cursor_line() == 20 &&
               s.cursor_column() == static_cast<int>(CONTINUE.size()) + 1 && s.cursor_visible();
      },
      "the closing lines and the last prompt"));
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_TRUE(end.screen.shows(
      lines_after_banner({NAME + "ZK.CSV", "", "FINISHED", "", CONTINUE, "", "", "", "", ""}),
      END_MARK))
      << end.screen.dump();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_EQ(read_file(run.folder() / "ZK.TXT"), example_report());
  EXPECT_EQ(read_file(run.folder() / "ZK.CSV"), example_input());
}

INSTANTIATE_TEST_SUITE_P(Terms, WorkedExample,
                         ::testing::Values("xterm-256color", "xterm", "screen", "tmux-256color",
                                           "linux"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so xterm-256color becomes xterm_256color.
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// Typed control codes and bytes above 127 stand in the answer as the display's glyphs: the
// code page's pictures where the locale is UTF-8, plain ASCII elsewhere.
struct GlyphCase {
  const char* name;
  const char* locale;
  const char* shown;  // nullptr: any printable ASCII
};

void PrintTo(const GlyphCase& c, std::ostream* os) {
  *os << c.name;
}

class Glyphs : public TerminalTest<::testing::TestWithParam<GlyphCase>> {};

TEST_P(Glyphs, ShowTypedControlCodesAndHighBytesOneCellEach) {
  const GlyphCase& c = GetParam();
  TerminalRun run(RunOptions{.locale = c.locale});
  run.start();
  const int answer_column = NAME_ANSWER_COLUMN;
  ASSERT_TRUE(prompt_waiting(run));

  // Sends the byte 01h, so with the two below the answer holds three bytes and the cursor must
  // stand at column 32.
  run.keys({"C-a"});
  run.type("\xc3\xa9");  // the two bytes C3h A9h, typed as one character
  ASSERT_TRUE(run.wait_for(
      [&](const Screen& s) {
        // Only the cursor is waited for, as the case without fixed glyphs has no text to wait for;
        // the cells are then read from that same screen.
        return s.cursor_line() == 16 && s.cursor_column() == answer_column + 3;
      },
      "three bytes in the answer"));
  const std::string cells = run.screen().text(16, answer_column, 3);
  if (c.shown != nullptr) {
    EXPECT_EQ(cells, c.shown) << run.screen().dump();
  } else {
    // One byte for each cell: a glyph beyond ASCII would take more in UTF-8 and make the text
    // longer than 3.
    ASSERT_EQ(cells.size(), 3u) << run.screen().dump();
    for (const char byte : cells) {
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << run.screen().dump();
    }
  }
  break_off(run);
}

INSTANTIATE_TEST_SUITE_P(Locales, Glyphs,
                         ::testing::Values(GlyphCase{"Utf8", "C.UTF-8", "\u263a\u251c\u2310"},
                                           GlyphCase{"Ascii", "C", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace de103::e2e_terminal
