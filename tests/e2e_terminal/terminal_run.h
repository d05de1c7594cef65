#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "e2e_terminal/screen.h"

namespace de103::e2e_terminal {

using namespace std::chrono_literals;

// How long any awaited state may take before the test gives up: a safety net for a loaded
// machine, not a time that a passing run comes near.
inline constexpr std::chrono::milliseconds DEADLINE = 60s;

// Polls `state` until it holds or `deadline` passes; returns whether it held.
bool poll_until(const std::function<bool()>& state, std::chrono::milliseconds deadline = DEADLINE);

// Whether a tmux client can be run here.
bool tmux_available();

// A fresh folder under the system's temporary directory, removed with everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

struct RunOptions {
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";
  // Puts a stand-in `lp` first on PATH that keeps what it is given (see `printed`).
  bool printer_stand_in = false;
  // Keeps every byte that the program writes to the terminal (see `terminal_output`).
  bool record_output = false;
  // The shell waits for `release_start` before it starts the program, the terminal in its
  // ordinary mode meanwhile, reading nothing: keys sent then are typed ahead.
  bool held_start = false;
};

// How a run ended, as the shell around the program saw it.
struct RunEnd {
  int exit_code = -1;  // as the shell reports it: 128 + N after the signal N
  std::string stty_before;
  std::string stty_after;
  // The screen once the shell has written its end mark behind the program's last output.
  Screen screen;
  int mark_line = 0;  // where the end mark stands: the cursor as the program left it
  int mark_column = 0;
};

inline constexpr std::string_view END_MARK = "<end>";

// The built program in a private tmux server of its own: an 80 x 25 pane with a fixed TERM, the
// program started by a shell in a fresh folder that holds its input. The shell records the
// terminal settings (`stty -g`) before and after the program and its exit code, then writes
// END_MARK at the cursor. Keys go in with `send-keys`; the screen comes back with
// `capture-pane`.
class TerminalRun {
 public:
  static constexpr int WIDTH = 80;
  static constexpr int HEIGHT = 25;

  explicit TerminalRun(RunOptions options = {});
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // The program's folder.
  const std::filesystem::path& folder() const { return work_; }
  void put_file(std::string_view name, std::string_view bytes) const;
  // Makes `name` a hard link to `source`: a large input without a copy.
  void link_file(std::string_view name, const std::filesystem::path& source) const;

  void start();
  // Lets a held start go on: the shell starts the program.
  void release_start();
  pid_t program_pid() const;

  // The window, and so the pane, takes a new size, as when the user drags its edge.
  void resize(int lines, int columns);

  void keys(std::initializer_list<std::string_view> names);  // key names: Home, C-Left, ...
  void type(std::string_view text);                          // literal text
  void send_bytes(std::string_view bytes);                   // raw bytes

  // Captures the pane, at the size it has, until `state` holds; the screen that held it stays in
  // `screen()`.
  ::testing::AssertionResult wait_for(const std::function<bool(const Screen&)>& state,
                                      std::string_view what,
                                      std::chrono::milliseconds deadline = DEADLINE);
  // Waits until lines 1, 2, ... show `lines` (ASCII texts); the shell's end mark, wherever it
  // stands, is not compared, so that a screen can be checked after the run too.
  ::testing::AssertionResult wait_for_lines(const std::vector<std::string>& lines,
                                            std::string_view what);
  const Screen& screen() const { return screen_; }
  Screen capture() const;

  bool ended() const;
  // Waits for the program to end and the shell's end mark to appear.
  ::testing::AssertionResult wait_for_end(RunEnd& end);
  // Answers the wait for a key after a failure or a break: presses Ctrl+Q until the program
  // ends. A key that arrives within the program's short pause is thrown away, as it must be,
  // and the first key after it ends the run; Ctrl+Q is taken by the terminal's own flow control
  // once the program has given the terminal back, so a key too many never shows.
  ::testing::AssertionResult press_key_until_end(RunEnd& end);

  // The bytes written to the terminal so far, when RunOptions::record_output is set.
  std::string terminal_output() const;

  // What the stand-in `lp` was given, or nullopt when it never ran.
  std::optional<std::string> printed() const;

 private:
  std::vector<std::string> tmux(std::initializer_list<std::string_view> arguments) const;
  void tmux_checked(std::initializer_list<std::string_view> arguments) const;
  std::string run_tmux(const std::vector<std::string>& argv) const;

  RunOptions options_;
  ScratchDir scratch_;
  std::filesystem::path work_;
  std::filesystem::path control_;
  std::string socket_;
  bool server_started_ = false;
  Screen screen_;
};

// The lines that the screen shows from the top before the first answer is typed, then `more`.
std::vector<std::string> lines_after_banner(const std::vector<std::string>& more);
inline constexpr std::string_view NAME_PROMPT = "ENTER INPUT .CSV FILE NAME? ";
inline constexpr std::string_view CONTINUE_PROMPT = "PRESS CR TO CONTINUE? ";
// The column where the answer to the first prompt begins.
inline constexpr int NAME_ANSWER_COLUMN = static_cast<int>(NAME_PROMPT.size()) + 1;

// A screen whose line `line` shows `line_text`, with the typing cursor shown at `column` of it.
inline std::function<bool(const Screen&)> answer_shown(const std::string& line_text, int line,
                                                       int column) {
  return [=](const Screen& screen) {
    return screen.line(line) == padded(line_text) && screen.cursor_line() == line &&
           screen.cursor_column() == column && screen.cursor_visible();
  };
}

// Waits until the first prompt, on line 16, waits for its answer.
inline ::testing::AssertionResult prompt_waiting(TerminalRun& run) {
  return run.wait_for(answer_shown(std::string(NAME_PROMPT), 16, NAME_ANSWER_COLUMN),
                      "the prompt waiting for the name");
}
// The function-key line: the key numbers 1 to 10 at columns 1, 9, ..., 73.
std::string function_key_line();

std::string example_input();
std::string example_report();

// A test of the real terminal: skipped where tmux is not installed.
template <class Base = ::testing::Test>
class TerminalTest : public Base {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  }
};

// Checks that every run ends with: the terminal settings of before, the cursor shown, the
// scroll region the whole screen, and the colours reset (the end mark in the default colours).
::testing::AssertionResult terminal_restored(const RunEnd& end);

}  // namespace de103::e2e_terminal
