// How a run on a real terminal ends: a failure with its report and the key wait, a break at a
// prompt and while the conversion works, a pause, the printer copy, the signals that end the
// process, and the terminal given back as it was after each of them.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e_terminal/large_input.h"
#include "e2e_terminal/terminal_run.h"

namespace de103::e2e_terminal {
namespace {

namespace fs = std::filesystem;

const std::string NAME(NAME_PROMPT);
const std::string CONTINUE(CONTINUE_PROMPT);

// The terminal's sequences for the keys that act during the whole run, wherever the run is.
const std::string CTRL_BREAK = "\x1b[57362;5u";
const std::string PAUSE = "\x1b[57362u";
const std::string CTRL_PRTSC = "\x1b[57361;5u";

using RunEndTest = TerminalTest<>;

TEST_F(RunEndTest, MissingFileShowsTheReportWaitsForAKeyAndEndsWith255) {
  TerminalRun run;
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  run.type("nofile.csv");
  run.keys({"Enter"});

  static const std::regex REPORT_LINE(
      "File not found in line No line number in module DE103    at address "
      "[0-9A-F]{4}:[0-9A-F]{4} *");
  const std::string key_wait = "Hit any key to return to system";
  ASSERT_TRUE(run.wait_for(
      [&](const Screen& s) {
        return s.shows(lines_after_banner({NAME + "nofile.csv", ""})) &&
               std::regex_match(s.line(18), REPORT_LINE) && s.line(19) == padded("") &&
               s.line(20) == padded(key_wait) && s.line(21) == padded("") &&
               s.cursor_line() == 20 && s.cursor_column() == static_cast<int>(key_wait.size()) + 1;
      },
      "the failure report and the key wait"));
  const std::string report_line = run.screen().line(18);

  RunEnd end;
  ASSERT_TRUE(run.press_key_until_end(end));
  EXPECT_EQ(end.exit_code, 255);
  EXPECT_TRUE(terminal_restored(end));
  // The key is not shown, and no report file is made.
  EXPECT_TRUE(end.screen.shows(
      lines_after_banner({NAME + "nofile.csv", "", report_line, "", key_wait, ""}), END_MARK))
      << end.screen.dump();
  EXPECT_EQ(std::distance(fs::directory_iterator(run.folder()), fs::directory_iterator()), 0);
}

// A break at the prompt, with the edit position two places before the end of "zk.csv".
struct PromptBreakCase {
  const char* name;
  std::vector<std::string> keys;  // tmux key names, sent first
  std::string bytes;              // then a terminal sequence, if any
  std::string line;               // the prompt's line after the break
};

void PrintTo(const PromptBreakCase& c, std::ostream* os) {
  *os << c.name;
}

class PromptBreak : public TerminalTest<::testing::TestWithParam<PromptBreakCase>> {};

TEST_P(PromptBreak, ShowsBreakWhereTheSystemPutsItWaitsForAKeyAndEndsWith0) {
  const PromptBreakCase& c = GetParam();
  TerminalRun run;
  run.put_file("ZK.CSV", example_input());
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  run.type("zk.csv");
  run.keys({"Left"});
  run.keys({"Left"});
  ASSERT_TRUE(run.wait_for(
      [](const Screen& s) {
        return s.line(16) == padded(NAME + "zk.csv") && s.cursor_column() == NAME_ANSWER_COLUMN + 4;
      },
      "the edit position at 4"));

  for (const auto& key : c.keys) run.keys({key});
  if (!c.bytes.empty()) run.send_bytes(c.bytes);
  ASSERT_TRUE(run.wait_for_lines(
      lines_after_banner({c.line, "Hit any key to return to system", "", "", ""}),
      "*Break* and the key wait"));
  RunEnd end;
  ASSERT_TRUE(run.press_key_until_end(end));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_EQ(std::distance(fs::directory_iterator(run.folder()), fs::directory_iterator()), 1)
      << "only the input may be there";
}

INSTANTIATE_TEST_SUITE_P(Keys, PromptBreak,
                         ::testing::Values(
                             // Ctrl+C goes to the end of the answer first.
                             PromptBreakCase{"CtrlC", {"C-c"}, "", NAME + "zk.csv*Break*"},
                             // Ctrl+Break writes at the edit position, over the rest of the answer.
                             PromptBreakCase{"CtrlBreak", {}, CTRL_BREAK, NAME + "zk.c*Break*"},
                             PromptBreakCase{
                                 "CtrlBreakAtTheEnd", {"End"}, CTRL_BREAK, NAME + "zk.csv*Break*"}),
                         [](const auto& info) { return std::string(info.param.name); });

using ConversionAtWork = TerminalTest<>;

// Once the answer is entered the cursor goes out of sight for as long as the conversion works.
TEST_F(ConversionAtWork, HidesTheCursor) {
  TerminalRun run;
  ASSERT_TRUE(converting_large_input(run));
  const Screen screen = run.capture();
  ASSERT_EQ(screen.find("FINISHED").first, 0) << "the conversion is over already";
  EXPECT_FALSE(screen.cursor_visible()) << screen.dump();
  run.keys({"C-c"});
  RunEnd end;
  ASSERT_TRUE(run.press_key_until_end(end));
}

// A key, by its tmux name or as the bytes that the terminal sends for it.
struct RunKeyCase {
  const char* name;
  std::string key_name;
  std::string bytes;
};

void PrintTo(const RunKeyCase& c, std::ostream* os) {
  *os << c.name;
}

void press(TerminalRun& run, const RunKeyCase& c) {
  if (!c.key_name.empty()) run.keys({c.key_name});
  if (!c.bytes.empty()) run.send_bytes(c.bytes);
}

TEST_F(ConversionAtWork, QueuesTypedKeysForTheNextPrompt) {
  TerminalRun run;
  ASSERT_TRUE(converting_large_input(run));

  run.type("ok");
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_TRUE(end.screen.shows(
      lines_after_banner({NAME + "large.csv", "", "FINISHED", "", CONTINUE + "ok"}), END_MARK))
      << end.screen.dump();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_TRUE(LargeInput::get().is_its_report(run.folder() / "LARGE.TXT"));
}

class ConvertingBreak : public TerminalTest<::testing::TestWithParam<RunKeyCase>> {};

TEST_P(ConvertingBreak, ShowsBreakAtTheStartOfTheLineBelowTheLastOutput) {
  TerminalRun run;
  ASSERT_TRUE(converting_large_input(run));

  press(run, GetParam());
  ASSERT_TRUE(run.wait_for_lines(lines_after_banner({NAME + "large.csv", "*Break*",
                                                     "Hit any key to return to system", "", ""}),
                                 "*Break* below the answer and the key wait"));
  RunEnd end;
  ASSERT_TRUE(run.press_key_until_end(end));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_EQ(end.screen.find("FINISHED").first, 0) << end.screen.dump();
}

INSTANTIATE_TEST_SUITE_P(Keys, ConvertingBreak,
                         ::testing::Values(RunKeyCase{"CtrlC", "C-c", ""},
                                           RunKeyCase{"CtrlBreak", "", CTRL_BREAK}),
                         [](const auto& info) { return std::string(info.param.name); });

class Pause : public TerminalTest<::testing::TestWithParam<RunKeyCase>> {};

TEST_P(Pause, HoldsTheConversionUntilAKeyWhichIsUsedUp) {
  TerminalRun run;
  ASSERT_TRUE(converting_large_input(run));
  const fs::path report = run.folder() / "LARGE.TXT";

  press(run, GetParam());
  // The report stops growing: two looks a quarter of a second apart find the same size ...
  std::uintmax_t held = size_of(report);
  ASSERT_TRUE(poll_until([&] {
    std::this_thread::sleep_for(250ms);
    const std::uintmax_t now = size_of(report);
    const bool still = now == held;
    held = now;
    return still;
  })) << "the report never stopped growing";
  // ... and it stays so, with the run neither finished nor gone.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(size_of(report), held) << "the report grew during the pause";
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(run.capture().find("FINISHED").first, 0);

  // Any key resumes; it does not reach the next prompt.
  run.type("x");
  ASSERT_TRUE(run.wait_for(
      [](const Screen& s) {
        return s.shows(lines_after_banner({NAME + "large.csv", "", "FINISHED", "", CONTINUE})) &&
               s.cursor_line() == 20 && s.cursor_column() == static_cast<int>(CONTINUE.size()) + 1;
      },
      "the run finished with an empty last answer"));
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_TRUE(LargeInput::get().is_its_report(report));
}

INSTANTIATE_TEST_SUITE_P(Keys, Pause,
                         ::testing::Values(RunKeyCase{"CtrlS", "C-s", ""},
                                           RunKeyCase{"PauseKey", "", PAUSE}),
                         [](const auto& info) { return std::string(info.param.name); });

using PrinterCopyTest = TerminalTest<>;

TEST_F(PrinterCopyTest, CtrlPWhileConvertingCopiesEveryLaterTextWithCrLf) {
  TerminalRun run(RunOptions{.printer_stand_in = true});
  ASSERT_TRUE(converting_large_input(run));

  run.keys({"C-p"});
  ASSERT_TRUE(run.wait_for_lines(
      lines_after_banner({NAME + "large.csv", "", "FINISHED", "", CONTINUE}), "the closing lines"));
  run.type("ok");
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_EQ(run.printed(),
            std::optional<std::string>("\r\nFINISHED\r\n\r\n" + CONTINUE + "ok\r\n"));
  EXPECT_TRUE(LargeInput::get().is_its_report(run.folder() / "LARGE.TXT"));
}

TEST_F(PrinterCopyTest, CtrlPrtScAtThePromptCopiesTheAnswerOnceEnterIsPressed) {
  TerminalRun run(RunOptions{.printer_stand_in = true});
  run.put_file("ZK.CSV", example_input());
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  run.type("zk");
  run.send_bytes(CTRL_PRTSC);
  run.type(".csv");
  ASSERT_TRUE(run.wait_for([](const Screen& s) { return s.line(16) == padded(NAME + "zk.csv"); },
                           "the answer, with nothing typed by the printer key"));
  run.keys({"Enter"});
  ASSERT_TRUE(run.wait_for_lines(
      lines_after_banner({NAME + "zk.csv", "", "FINISHED", "", CONTINUE}), "the closing lines"));
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_EQ(run.printed(),
            std::optional<std::string>("zk.csv\r\n\r\nFINISHED\r\n\r\n" + CONTINUE + "\r\n"));
  EXPECT_EQ(read_file(run.folder() / "ZK.TXT"), example_report());
}

// A signal in the middle of a conversion: the terminal is given back, and the process ends by
// that signal.
struct SignalCase {
  const char* name;
  int number;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

class EndingSignal : public TerminalTest<::testing::TestWithParam<SignalCase>> {};

TEST_P(EndingSignal, GivesTheTerminalBackAndEndsByTheSignal) {
  const int signal_number = GetParam().number;
  TerminalRun run;
  ASSERT_TRUE(converting_large_input(run));

  ASSERT_EQ(::kill(run.program_pid(), signal_number), 0);
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_EQ(end.exit_code, 128 + signal_number) << "the shell reports 128 + N after the signal N";
  EXPECT_TRUE(terminal_restored(end));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SignalCase{"Sigterm", SIGTERM},
                                           SignalCase{"Sighup", SIGHUP},
                                           SignalCase{"Sigint", SIGINT},
                                           SignalCase{"Sigquit", SIGQUIT}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the cursor is left: behind the last output of the run.
struct CursorCase {
  const char* name;
  std::function<void(TerminalRun&)> drive;  // from the waiting prompt to the end of the run
  int line;
  int column;
};

void PrintTo(const CursorCase& c, std::ostream* os) {
  *os << c.name;
}

class FinalCursor : public TerminalTest<::testing::TestWithParam<CursorCase>> {};

TEST_P(FinalCursor, StaysWhereTheLastOutputPutIt) {
  const CursorCase& c = GetParam();
  TerminalRun run;
  run.put_file("ZK.CSV", example_input());
  run.start();
  ASSERT_TRUE(prompt_waiting(run));
  c.drive(run);
  RunEnd end;
  ASSERT_TRUE(run.ended() ? run.wait_for_end(end) : run.press_key_until_end(end));
  EXPECT_EQ(std::make_pair(end.mark_line, end.mark_column), std::make_pair(c.line, c.column))
      << end.screen.dump();
}

void answer_both_prompts(TerminalRun& run) {
  run.type("zk.csv");
  run.keys({"Enter"});
  ASSERT_TRUE(run.wait_for([](const Screen& s) { return s.line(20) == padded(CONTINUE); },
                           "the last prompt"));
  run.keys({"Enter"});
  ASSERT_TRUE(poll_until([&] { return run.ended(); }));
}

void fail_on_a_missing_file(TerminalRun& run) {
  run.type("nofile.csv");
  run.keys({"Enter"});
  ASSERT_TRUE(run.wait_for(
      [](const Screen& s) { return s.line(20) == padded("Hit any key to return to system"); },
      "the key wait"));
}

void break_at_the_prompt(TerminalRun& run) {
  run.type("zk");
  run.keys({"C-c"});
  ASSERT_TRUE(run.wait_for(
      [](const Screen& s) { return s.line(17) == padded("Hit any key to return to system"); },
      "the key wait"));
}

// Giving the terminal back keeps the cursor where the last output put it (resetting the scroll
// region alone would move it home).
INSTANTIATE_TEST_SUITE_P(Ends, FinalCursor,
                         ::testing::Values(
                             // The line end after the last answer (line 20).
                             CursorCase{"Normal", answer_both_prompts, 21, 1},
                             // The CR LF after the key, below the key wait's line 20.
                             CursorCase{"Failure", fail_on_a_missing_file, 21, 1},
                             CursorCase{"Break", break_at_the_prompt, 18, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace de103::e2e_terminal
