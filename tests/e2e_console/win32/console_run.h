#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"

namespace de103::e2e_console {

using namespace std::chrono_literals;

// How long any awaited state may take before the test gives up: a safety net for a loaded
// machine, not a time that a passing run comes near.
inline constexpr std::chrono::milliseconds DEADLINE = 60s;

// The size of the console the tests set up, as DOS had it.
inline constexpr int WIDTH = 80;
inline constexpr int HEIGHT = 25;

// One look at the console's window, read back from its screen buffer: every cell's character
// (UTF-16) and attribute, and the cursor: its place, its size in per cent of a cell and whether
// it shows. Lines and columns count from 1.
class ConsoleScreen {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  char16_t character(int line, int column) const { return cell(line, column).Char.UnicodeChar; }
  std::uint16_t attribute(int line, int column) const { return cell(line, column).Attributes; }
  // The whole line, `width()` characters in UTF-8.
  std::string line(int number) const;
  int cursor_line() const { return cursor_line_; }
  int cursor_column() const { return cursor_column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_size() const { return cursor_size_; }

  // Whether lines 1, 2, ... show `lines` (UTF-8), each filled with blanks to the width; lines
  // beyond the list are not compared.
  bool shows(const std::vector<std::string>& lines) const;
  // Where `text` first stands (line, column), or {0, 0}.
  std::pair<int, int> find(std::string_view text) const;
  // The screen as a framed listing with the cursor, for failure messages.
  std::string dump() const;

 private:
  friend class ConsoleRun;
  const CHAR_INFO& cell(int line, int column) const {
    return cells_[static_cast<std::size_t>((line - 1) * width_ + column - 1)];
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<CHAR_INFO> cells_;
  int cursor_line_ = 0;
  int cursor_column_ = 0;
  bool cursor_visible_ = false;
  int cursor_size_ = 0;
};

// What a run must give back as it found it: the console's modes, the cursor and the attribute
// of what is written next.
struct ConsoleSettings {
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  DWORD cursor_size = 0;
  bool cursor_visible = false;
  WORD attributes = 0;
  bool operator==(const ConsoleSettings&) const = default;
};
std::string describe(const ConsoleSettings& settings);

// The built program in the console that this test program runs in (wine's console on a terminal,
// or a Windows console), in a fresh folder. The console is set to 80 x 25 and filled with '#' in
// other colours, its cursor a large block, before each start; the program's standard streams are
// the console. Keys go in as input records (WriteConsoleInputW), and as the control event of
// Ctrl+C; the screen comes back from the screen buffer (ReadConsoleOutputW).
class ConsoleRun {
 public:
  // The attribute and the cursor size that the console has before the run: yellow on blue,
  // a full block.
  static constexpr WORD USERS_ATTRIBUTE = 0x1E;
  static constexpr DWORD USERS_CURSOR_SIZE = 100;

  // Whether this program runs in a console that can be read and written.
  static bool console_available();

  ConsoleRun();
  ~ConsoleRun();
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  const std::filesystem::path& folder() const { return folder_.path(); }
  void put_file(std::string_view name, std::string_view bytes) const;

  void start();

  // Typed characters (UTF-8), each a key press with its virtual key as the keyboard has it.
  void type(std::string_view text);
  // One key pressed and released.
  void press(WORD virtual_key, DWORD control_state = 0, wchar_t character = 0);
  // Ctrl+C as a control event, as wine's console on a terminal reports it.
  void control_c_event();
  // The console's window and buffer take a new size, as when the user changes the window's.
  void resize(int columns, int lines);

  // Looks at the screen until `state` holds; the screen that held it stays in `screen()`.
  ::testing::AssertionResult wait_for(const std::function<bool(const ConsoleScreen&)>& state,
                                      std::string_view what);
  ::testing::AssertionResult wait_for_lines(const std::vector<std::string>& lines,
                                            std::string_view what);
  const ConsoleScreen& screen() const { return screen_; }
  ConsoleScreen capture() const;

  // Waits for the program to end; its exit code goes to `exit_code`.
  ::testing::AssertionResult wait_for_end(int& exit_code);
  // Answers the wait for a key after a failure or a break: presses a key until the program
  // ends. A key that comes within the program's short pause is thrown away, as it must be.
  ::testing::AssertionResult press_key_until_end(int& exit_code);

  // The console's settings as they were at the start, and as they are now.
  const ConsoleSettings& settings_before() const { return before_; }
  static ConsoleSettings settings_now();

 private:
  e2e::TempDir folder_;
  HANDLE input_;
  HANDLE output_;
  PROCESS_INFORMATION process_{};
  ConsoleSettings before_;
  ConsoleScreen screen_;
};

// A test of the real console: skipped where this program has none.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ConsoleRun::console_available()) {
      GTEST_SKIP() << "no console: run this program in a console (tests/e2e_console/"
                      "run_in_console.sh gives it wine's console in a tmux pane)";
    }
  }
};

// The lines that the screen shows from the top before the first answer is typed, then `more`.
std::vector<std::string> lines_after_banner(const std::vector<std::string>& more);
inline constexpr std::string_view NAME_PROMPT = "ENTER INPUT .CSV FILE NAME? ";
inline constexpr std::string_view CONTINUE_PROMPT = "PRESS CR TO CONTINUE? ";
inline constexpr int NAME_ANSWER_COLUMN = static_cast<int>(NAME_PROMPT.size()) + 1;
inline constexpr std::string_view KEY_WAIT = "Hit any key to return to system";

// `text` followed by blanks up to the console's width (an ASCII text).
std::string padded(std::string_view text);

}  // namespace de103::e2e_console
