// The terminal on a Windows console, in the console that this test program runs in: its cells,
// its key records, the session's modes and the keys that the control handler hands on. Skipped
// without a console (tests/e2e_console/run_in_console.sh gives the program wine's console).

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal.h"
#include "platform/win32/console_break.h"

namespace de103::platform {
namespace {

// Drives a Terminal on a real console and checks it from outside, through separate handles of the
// same console. Output tests draw with the terminal's ScreenCells and read the cells or the cursor
// back through output_. Input tests put key records in through input_, or call the control
// handler's functions, then compare what read() returns with key_of(), both as text made by
// describe(). A TerminalSession held in a scope changes the console's modes, and leaving the scope
// must undo that. The console is shared by the tests, so SetUp sets its size, cells and waiting
// input afresh.
constexpr int WIDTH = 80;
constexpr int HEIGHT = 25;
// Differs from the 0x07 that the tests draw with, so a cell whose attribute was not written can be
// told apart.
constexpr WORD USERS_ATTRIBUTE = 0x1E;

HANDLE open_console(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// The console refuses a buffer smaller than its window and a window larger than its buffer, so the
// window first shrinks to what fits both sizes, then the buffer changes, then the window takes its
// full size. From 80 x 25 to 60 x 20 the first step does the shrinking; from 60 x 20 to 80 x 25 it
// keeps 60 x 20 and the last step grows. SMALL_RECT edges are inclusive, so 80 columns end at 79.
void set_console_size(HANDLE output, int columns, int lines) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(output, &info));
  SMALL_RECT window{0, 0, static_cast<SHORT>(std::min<int>(columns, info.dwSize.X) - 1),
                    static_cast<SHORT>(std::min<int>(lines, info.dwSize.Y) - 1)};
  ::SetConsoleWindowInfo(output, TRUE, &window);
  ASSERT_TRUE(::SetConsoleScreenBufferSize(
      output, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(lines)}));
  window = SMALL_RECT{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(lines - 1)};
  ASSERT_TRUE(::SetConsoleWindowInfo(output, TRUE, &window));
}

// One record can stand for several presses through `repeat`, as a console reports a key held down.
INPUT_RECORD key(bool down, WORD virtual_key, wchar_t character, DWORD state = 0, WORD repeat = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// A console of 80 x 25 filled with '#' in other colours, and the program's own handles of it
// beside the terminal's.
class ConsoleTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    terminal_.reset();
    // The terminal opens before the console gets its test size, which is why SetUp ends by asking
    // for window_size() again.
    if (std::optional<Terminal> opened = Terminal::open()) terminal_.emplace(std::move(*opened));
    if (!terminal_) {
      GTEST_SKIP() << "no console: run the program in one (tests/e2e_console/run_in_console.sh)";
    }
    input_ = open_console(L"CONIN$");
    output_ = open_console(L"CONOUT$");
    ASSERT_NE(output_, INVALID_HANDLE_VALUE);
    set_console_size(output_, WIDTH, HEIGHT);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(output_, L'#', WIDTH * HEIGHT, COORD{0, 0}, &done);
    ::FillConsoleOutputAttribute(output_, USERS_ATTRIBUTE, WIDTH * HEIGHT, COORD{0, 0}, &done);
    ::FlushConsoleInputBuffer(input_);
    // The terminal takes the window as it is now.
    ASSERT_EQ(terminal_->window_size().columns, WIDTH);
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too, and then the two handles were never opened.
    if (!terminal_) return;
    ::FlushConsoleInputBuffer(input_);
    ::CloseHandle(input_);
    ::CloseHandle(output_);
  }

  void write_input(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
  }

  // Lines and columns count from 1, as in ScreenCells, while the console counts from 0: cell(25,
  // 80) reads Y 24, X 79. The region is inclusive, so equal corners mean a single cell.
  CHAR_INFO cell(int line, int column) {
    CHAR_INFO info{};
    SMALL_RECT region{static_cast<SHORT>(column - 1), static_cast<SHORT>(line - 1),
                      static_cast<SHORT>(column - 1), static_cast<SHORT>(line - 1)};
    EXPECT_TRUE(::ReadConsoleOutputW(output_, &info, COORD{1, 1}, COORD{0, 0}, &region));
    return info;
  }
  std::u16string text(int line, int column, int count) {
    std::u16string characters;
    for (int i = 0; i < count; ++i) characters += cell(line, column + i).Char.UnicodeChar;
    return characters;
  }
  CONSOLE_CURSOR_INFO cursor() {
    CONSOLE_CURSOR_INFO info{};
    EXPECT_TRUE(::GetConsoleCursorInfo(output_, &info));
    return info;
  }
  DWORD input_mode() {
    DWORD mode = 0;
    EXPECT_TRUE(::GetConsoleMode(input_, &mode));
    return mode;
  }

  std::optional<Terminal> terminal_;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
};

// Gives a key with its three values but other inputs by their kind alone, so a comparison of two
// `byte` inputs would not see their values.
std::string describe(const TerminalInput& input) {
  switch (input.kind) {
    case TerminalInput::Kind::key:
      return "key " + std::to_string(input.key.virtual_key) + " byte " +
             std::to_string(input.key.byte) + " state " + std::to_string(input.key.control_state);
    case TerminalInput::Kind::byte:
      return "byte";
    case TerminalInput::Kind::timed_out:
      return "timed out";
    case TerminalInput::Kind::woken:
      return "woken";
    case TerminalInput::Kind::resized:
      return "resized";
    case TerminalInput::Kind::gone:
      return "gone";
  }
  return "?";
}

// Goes through describe() so that expected and actual text have one format: key_of('X', 'x') is
// "key 88 byte 120 state 0".
std::string key_of(std::uint16_t virtual_key, unsigned char byte, std::uint32_t state = 0) {
  return describe(TerminalInput{TerminalInput::Kind::key, 0, KeyRecord{virtual_key, byte, state}});
}

TEST_F(ConsoleTerminal, TakesItsSizeFromTheWindow) {
  EXPECT_EQ(terminal_->columns(), WIDTH);
  EXPECT_EQ(terminal_->lines(), HEIGHT);
  ASSERT_NE(terminal_->cells(), nullptr);
}

TEST_F(ConsoleTerminal, CellsShowGlyphsInTheirAttributeAndScrollOnlyTheLinesAsked) {
  ScreenCells& cells = *terminal_->cells();
  cells.clear(0x07);
  EXPECT_EQ(cell(1, 1).Char.UnicodeChar, L' ');
  EXPECT_EQ(cell(HEIGHT, WIDTH).Attributes, 0x07);

  for (int line = 1; line <= 4; ++line) {
    cells.put(line, 3, u"L" + std::u16string(1, static_cast<char16_t>(u'0' + line)), 0x07);
  }
  // Columns 6 to 8, to the right of the "L2" in columns 3 and 4, which the scroll below still
  // looks for.
  cells.put(2, 6, u"\u263A\u00E9\u2591", 0x07);
  EXPECT_EQ(text(2, 6, 3), u"\u263A\u00E9\u2591");
  EXPECT_EQ(cell(2, 6).Attributes, 0x07);
  // Cells past the window's last column are not written, nor wrapped onto the next line.
  cells.put(5, WIDTH - 1, u"abcd", 0x07);
  // Column 79 of 80 leaves room for two of the four characters.
  EXPECT_EQ(text(5, WIDTH - 1, 2), u"ab");
  EXPECT_EQ(cell(6, 1).Char.UnicodeChar, L' ');

  cells.scroll_up(1, 3, 1, 0x07);
  EXPECT_EQ(text(1, 3, 2), u"L2");
  EXPECT_EQ(text(2, 3, 2), u"L3");
  EXPECT_EQ(text(3, 3, 2), u"  ");
  EXPECT_EQ(text(4, 3, 2), u"L4") << "a line below the scrolled ones stays";
  EXPECT_EQ(cell(3, 3).Attributes, 0x07);
}

TEST_F(ConsoleTerminal, CellsSetTheCursorsPlaceAndShapeAndGiveItsShapeBack) {
  const CONSOLE_CURSOR_INFO users{100, TRUE};
  ASSERT_TRUE(::SetConsoleCursorInfo(output_, &users));
  // A second terminal is needed because the fixture's was opened before the cursor was set to 100;
  // `initial` at the end of the table must bring back that 100.
  std::optional<Terminal> terminal = Terminal::open();  // opened with the user's cursor
  ScreenCells& cells = *terminal->cells();

  cells.move_cursor(5, 10);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(output_, &info));
  EXPECT_EQ(info.dwCursorPosition.X, 9);
  EXPECT_EQ(info.dwCursorPosition.Y, 4);

  const struct {
    ScreenCells::Cursor shape;
    DWORD size;
    bool visible;
  } shapes[] = {
      {ScreenCells::Cursor::underline, 25, true}, {ScreenCells::Cursor::half_block, 50, true},
      {ScreenCells::Cursor::hidden, 50, false},   {ScreenCells::Cursor::underline, 25, true},
      {ScreenCells::Cursor::initial, 100, true},
  };
  // The order matters: the underline after `hidden` shows that a hidden cursor becomes visible
  // again.
  for (const auto& shape : shapes) {
    cells.set_cursor(shape.shape);
    const CONSOLE_CURSOR_INFO now = cursor();
    EXPECT_EQ(now.bVisible != FALSE, shape.visible) << static_cast<int>(shape.shape);
    // The size listed for `hidden` is not compared.
    if (shape.visible) {
      EXPECT_EQ(now.dwSize, shape.size) << static_cast<int>(shape.shape);
    }
  }
}

TEST_F(ConsoleTerminal, ReadTurnsKeyPressesIntoKeyRecordsWithTheirCodePage437Byte) {
  // With processed input on, the console would make a stop of the Ctrl+C below.
  TerminalSession session(*terminal_, "");
  write_input({
      key(true, 'A', L'a'),
      key(false, 'A', L'a'),
      key(true, 0xDE, L'\u00E9'),  // é: the byte 82h
      key(true, 'X', L'x', 0, 3),  // held down: three presses
      key(true, VK_LEFT, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED),
      key(true, 'C', 3, LEFT_CTRL_PRESSED),  // Ctrl+C, a key with processed input off
      key(true, 'Z', L'\u0416'),             // a character that code page 437 lacks
      // Alt and the keypad: the character comes with the release of Alt.
      key(true, VK_MENU, 0, LEFT_ALT_PRESSED),
      key(true, VK_NUMPAD2, 0, LEFT_ALT_PRESSED),
      key(false, VK_NUMPAD2, 0, LEFT_ALT_PRESSED),
      key(false, VK_MENU, L'\u00DF'),
      // PrtSc whose press the system took: its release is the key; a whole press is one key.
      key(false, VK_SNAPSHOT, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY),
      key(true, VK_SNAPSHOT, 0, ENHANCED_KEY),
      key(false, VK_SNAPSHOT, 0, ENHANCED_KEY),
  });
  // Fourteen records give thirteen keys: the releases of A, of keypad 2 and of the last PrtSc give
  // none, while the one record of X gives three. The character composed with Alt arrives with
  // virtual key 0 and state 0, as the byte E1h that code page 437 has for ß.
  const std::vector<std::string> expected = {
      key_of('A', 'a'),
      key_of(0xDE, 0x82),
      key_of('X', 'x'),
      key_of('X', 'x'),
      key_of('X', 'x'),
      key_of(VK_LEFT, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED),
      key_of('C', 3, LEFT_CTRL_PRESSED),
      key_of('Z', '?'),
      key_of(VK_MENU, 0, LEFT_ALT_PRESSED),
      key_of(VK_NUMPAD2, 0, LEFT_ALT_PRESSED),
      key_of(0, 0xE1),
      key_of(VK_SNAPSHOT, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY),
      key_of(VK_SNAPSHOT, 0, ENHANCED_KEY),
  };
  for (const std::string& key : expected) EXPECT_EQ(describe(terminal_->read(5000)), key);
  // Nothing may be left over, such as a second key from the last release of PrtSc.
  EXPECT_EQ(describe(terminal_->read(0)), "timed out");
}

TEST_F(ConsoleTerminal, DiscardDropsTheKeysWaitingAndWakeUpEndsAWaitingRead) {
  write_input({key(true, 'A', L'a'), key(true, 'B', L'b', 0, 4)});
  EXPECT_EQ(describe(terminal_->read(5000)), key_of('A', 'a'));  // the four b read, one given
  // The b presses may already have left the console's own buffer, so those held by the terminal
  // must go as well.
  terminal_->discard_input();
  EXPECT_EQ(describe(terminal_->read(0)), "timed out");

  // The thread may call wake_up() before the read begins to wait or after; the read must end as
  // woken either way.
  std::thread waker([&] { terminal_->wake_up(); });
  EXPECT_EQ(describe(terminal_->read(-1)), "woken");
  waker.join();
}

TEST_F(ConsoleTerminal, SessionTakesKeysOneByOneAndGivesTheConsoleBackAsItWas) {
  const CONSOLE_CURSOR_INFO users{100, TRUE};
  ASSERT_TRUE(::SetConsoleCursorInfo(output_, &users));
  ASSERT_TRUE(::SetConsoleTextAttribute(output_, USERS_ATTRIBUTE));
  const DWORD input_before = input_mode();
  DWORD output_before = 0;
  ASSERT_TRUE(::GetConsoleMode(output_, &output_before));
  {
    TerminalSession session(*terminal_, "");
    const DWORD mode = input_mode();
    EXPECT_EQ(mode & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                      ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT),
              0u);
    // Without this mode the console puts no records of size changes into the input.
    EXPECT_NE(mode & ENABLE_WINDOW_INPUT, 0u);
    DWORD output_mode = 0;
    ASSERT_TRUE(::GetConsoleMode(output_, &output_mode));
    EXPECT_NE(output_mode & ENABLE_PROCESSED_OUTPUT, 0u);
    // Changed inside the session so that its end has a cursor shape to undo.
    terminal_->cells()->set_cursor(ScreenCells::Cursor::half_block);
  }
  EXPECT_EQ(input_mode(), input_before);
  DWORD output_after = 0;
  ASSERT_TRUE(::GetConsoleMode(output_, &output_after));
  EXPECT_EQ(output_after, output_before);
  EXPECT_EQ(cursor().dwSize, users.dwSize);
  EXPECT_TRUE(cursor().bVisible);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(output_, &info));
  EXPECT_EQ(info.wAttributes, USERS_ATTRIBUTE);

  // Given back at once, as the control handler does before the process ends.
  TerminalSession session(*terminal_, "");
  terminal_->cells()->set_cursor(ScreenCells::Cursor::hidden);
  // The session object is still alive here, so the checks below see the work of this call and not
  // of the destructor, which runs afterwards.
  restore_terminal_now();
  EXPECT_EQ(input_mode(), input_before);
  EXPECT_TRUE(cursor().bVisible);
}

TEST_F(ConsoleTerminal, ControlEventsBecomeKeysOnlyWhileASessionReadsTheConsole) {
  EXPECT_FALSE(console_takes_break());
  EXPECT_FALSE(console_takes_ctrl_c());
  {
    TerminalSession session(*terminal_, "");
    // The handler's functions are called directly, with no real control event raised. Each returns
    // whether it took the event, and the keys are read in the order of the calls.
    EXPECT_TRUE(console_takes_break());
    EXPECT_TRUE(console_takes_ctrl_c());
    EXPECT_EQ(describe(terminal_->read(5000)), key_of(VK_CANCEL, 0, LEFT_CTRL_PRESSED));
    EXPECT_EQ(describe(terminal_->read(5000)), key_of('C', 3, LEFT_CTRL_PRESSED));
  }
  EXPECT_FALSE(console_takes_break());
}

// A console may report Ctrl+Break both as the control event and as a key record: one press is
// one key, whichever comes first.
TEST_F(ConsoleTerminal, CtrlBreakReportedBothWaysIsOneKey) {
  TerminalSession session(*terminal_, "");
  const INPUT_RECORD pressed = key(true, VK_CANCEL, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY);
  // The key record carries ENHANCED_KEY and the key made from the control event does not, so the
  // state tells which of the two reports was given.
  const std::string from_input = key_of(VK_CANCEL, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY);

  EXPECT_TRUE(console_takes_break());
  write_input({pressed});
  EXPECT_EQ(describe(terminal_->read(5000)), key_of(VK_CANCEL, 0, LEFT_CTRL_PRESSED));
  // Waits 200 ms instead of 0, to leave time for a second key to show up.
  EXPECT_EQ(describe(terminal_->read(200)), "timed out");

  write_input({pressed});
  EXPECT_EQ(describe(terminal_->read(5000)), from_input);
  // The event is still taken, although the press was already given as a key and adds no other.
  EXPECT_TRUE(console_takes_break());
  EXPECT_EQ(describe(terminal_->read(200)), "timed out");
}

TEST_F(ConsoleTerminal, ChangeOfTheWindowsSizeIsReadDuringASession) {
  TerminalSession session(*terminal_, "");
  set_console_size(output_, 60, 20);
  TerminalInput input = terminal_->read(5000);
  // A key written before the change comes first; there is none here.
  EXPECT_EQ(describe(input), "resized");
  EXPECT_EQ(terminal_->window_size().columns, 60);
  EXPECT_EQ(terminal_->window_size().lines, 20);
  // Back to the full size, which also shows that a second change in the same session is reported.
  set_console_size(output_, WIDTH, HEIGHT);
  EXPECT_EQ(describe(terminal_->read(5000)), "resized");
}

}  // namespace
}  // namespace de103::platform
