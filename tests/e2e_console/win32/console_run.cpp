/*
 * Drives a console program from tests: it puts the shared console into a known state, starts the
 * program on it, feeds keys and reads the screen back. A `ConsoleRun` must be constructed before
 * `start`, and keys and the waits for the end follow `start`. The waiting methods take `capture`
 * snapshots into `screen_`, so a test can look at the screen that ended the wait. `Console` opens
 * short-lived private handles for setup and settings, while the handles in `ConsoleRun` are
 * inherited by the program. Failed console calls mostly throw through `fail`; an expected state
 * that does not come is returned as a gtest failure with a screen dump.
 */
#include "e2e_console/win32/console_run.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "e2e/expected_banner.h"

namespace de103::e2e_console {
namespace {

constexpr auto POLL_INTERVAL = 20ms;
// How long one key press gets to end the program before the next is sent: with the 60 s deadline,
// about 150 presses at most.
constexpr DWORD KEY_RETRY_MS = 400;

// Call this directly after the failing call, since another API call in between may replace the
// error code.
[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + " failed with error " +
                           std::to_string(::GetLastError()));
}

// The names CONIN$ and CONOUT$ reach the console even when the standard streams are redirected.
// Sharing for read and write lets several handles be open at once. Failure comes back as
// INVALID_HANDLE_VALUE, not as an exception.
HANDLE open_console(const wchar_t* name, bool inherited) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, inherited ? TRUE : FALSE};
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &attributes, OPEN_EXISTING, 0, nullptr);
}

// Handles of the console for this program's own looks at it.
struct Console {
  Console() : input(open_console(L"CONIN$", false)), output(open_console(L"CONOUT$", false)) {}
  ~Console() {
    for (const HANDLE handle : {input, output}) {
      if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
  }
  // A copy would close the same handles a second time.
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  HANDLE input;
  HANDLE output;
};

std::wstring wide(std::string_view utf8) {
  // MultiByteToWideChar reports an error for a length of 0, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call only counts. The length is passed explicitly, so no terminator is counted: the
  // two bytes of U+00E9 give 1.
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), needed);
  return text;
}

void append_utf8(std::string& text, char16_t character) {
  if (character < 0x80) {
    text += static_cast<char>(character);
  } else if (character < 0x800) {
    // Two bytes, five bits and then six: U+00E9 becomes C3 A9.
    text += static_cast<char>(0xC0 | (character >> 6));
    text += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    // Three bytes, split 4 + 6 + 6 bits: U+2588 becomes E2 96 88.
    text += static_cast<char>(0xE0 | (character >> 12));
    text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (character & 0x3F));
  }
}

// This program stays when the Ctrl+C that it sends to the console comes back to it. (Ignoring
// Ctrl+C with a null handler would be inherited by the program under test.)
BOOL WINAPI on_control_event(DWORD event) {
  // TRUE stops the handling here, before the default handler would end this process. Other events,
  // such as Ctrl+Break, are passed on.
  return event == CTRL_C_EVENT ? TRUE : FALSE;
}

// A buffer of `columns` x `lines` with a window of the same size.
void set_console_size(HANDLE output, int columns, int lines) {
  // The buffer may never be smaller than its window, which sets the order below. From 120 x 30 to
  // 80 x 25 the window shrinks first; from 80 x 25 to 100 x 40 the minimum keeps it at 80 x 25
  // until the buffer has grown.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) fail("GetConsoleScreenBufferInfo");
  // The window first shrinks inside the buffer, the buffer then takes the size, and the window
  // grows to it.
  SMALL_RECT window{0, 0, static_cast<SHORT>(std::min<int>(columns, info.dwSize.X) - 1),
                    static_cast<SHORT>(std::min<int>(lines, info.dwSize.Y) - 1)};
  ::SetConsoleWindowInfo(output, TRUE, &window);
  if (!::SetConsoleScreenBufferSize(
          output, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(lines)})) {
    fail("SetConsoleScreenBufferSize");
  }
  // The rectangle's edges are inclusive, so 80 x 25 ends at column 79 and row 24.
  window = SMALL_RECT{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(lines - 1)};
  if (!::SetConsoleWindowInfo(output, TRUE, &window)) fail("SetConsoleWindowInfo");
}

// The console as a user left it: 80 x 25, '#' in yellow on blue everywhere, a block cursor in
// the top left, no keys waiting.
void prepare_console(const Console& console) {
  // The size comes first, so that the 2000 cells filled below are exactly the whole buffer.
  set_console_size(console.output, WIDTH, HEIGHT);
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(console.output, L'#', WIDTH * HEIGHT, COORD{0, 0}, &done);
  ::FillConsoleOutputAttribute(console.output, ConsoleRun::USERS_ATTRIBUTE, WIDTH * HEIGHT,
                               COORD{0, 0}, &done);
  ::SetConsoleTextAttribute(console.output, ConsoleRun::USERS_ATTRIBUTE);
  const CONSOLE_CURSOR_INFO cursor{ConsoleRun::USERS_CURSOR_SIZE, TRUE};
  ::SetConsoleCursorInfo(console.output, &cursor);
  ::SetConsoleCursorPosition(console.output, COORD{0, 0});
  ::FlushConsoleInputBuffer(console.input);
}

}  // namespace

std::string ConsoleScreen::line(int number) const {
  std::string text;
  for (int column = 1; column <= width_; ++column) {
    append_utf8(text, character(number, column));
  }
  return text;
}

bool ConsoleScreen::shows(const std::vector<std::string>& lines) const {
  // More lines than the window has rows can never match, and `character` must not be asked for
  // rows beyond the captured cells.
  if (static_cast<int>(lines.size()) > height_) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (line(static_cast<int>(i) + 1) != padded(lines[i])) return false;
  }
  return true;
}

// Each row is searched on its own, so text that wraps onto the next row is not found. UTF-16 units
// are compared rather than UTF-8 bytes, so the index found is a cell: index 0 gives column 1.
std::pair<int, int> ConsoleScreen::find(std::string_view text) const {
  const std::u16string wanted(text.begin(), text.end());  // ASCII
  for (int line = 1; line <= height_; ++line) {
    std::u16string characters;
    for (int column = 1; column <= width_; ++column) characters += character(line, column);
    const std::size_t at = characters.find(wanted);
    if (at != std::u16string::npos) return {line, static_cast<int>(at) + 1};
  }
  return {0, 0};
}

std::string ConsoleScreen::dump() const {
  std::string text = "+" + std::string(static_cast<std::size_t>(width_), '-') + "+\n";
  for (int number = 1; number <= height_; ++number) text += "|" + line(number) + "|\n";
  text += "+" + std::string(static_cast<std::size_t>(width_), '-') + "+\n";
  text += "cursor at line " + std::to_string(cursor_line_) + ", column " +
          std::to_string(cursor_column_) + (cursor_visible_ ? ", shown" : ", hidden") + ", size " +
          std::to_string(cursor_size_) + "\n";
  return text;
}

std::string describe(const ConsoleSettings& settings) {
  char text[160];
  std::snprintf(text, sizeof text,
                "input mode %04lX, output mode %04lX, cursor %lu%% %s, attribute %02X",
                settings.input_mode, settings.output_mode, settings.cursor_size,
                settings.cursor_visible ? "shown" : "hidden", settings.attributes);
  return text;
}

bool ConsoleRun::console_available() {
  const Console console;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  DWORD mode = 0;
  // A handle that failed to open makes the result false instead of throwing, so a test can be
  // skipped.
  return console.output != INVALID_HANDLE_VALUE &&
         ::GetConsoleScreenBufferInfo(console.output, &info) &&
         ::GetConsoleMode(console.input, &mode);
}

// Both handles are opened inheritable because `start` passes them on as the program's standard
// streams.
ConsoleRun::ConsoleRun()
    : input_(open_console(L"CONIN$", true)), output_(open_console(L"CONOUT$", true)) {
  if (input_ == INVALID_HANDLE_VALUE || output_ == INVALID_HANDLE_VALUE)
    fail("opening the console");
  // A static local is initialised once, so the handler is added a single time however many runs a
  // test program makes.
  static const bool handler = ::SetConsoleCtrlHandler(on_control_event, TRUE);
  (void)handler;
}

ConsoleRun::~ConsoleRun() {
  // The process handle is null when `start` was never called or failed. A program still running is
  // killed and waited for, so that it is gone before `folder_`, its working folder, is destroyed
  // after this body.
  if (process_.hProcess != nullptr) {
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process_.hProcess, 1);
      ::WaitForSingleObject(process_.hProcess, INFINITE);
    }
    ::CloseHandle(process_.hProcess);
  }
  // Keys sent to a program that has ended would be typed ahead for the next one.
  ::FlushConsoleInputBuffer(input_);
  ::CloseHandle(input_);
  ::CloseHandle(output_);
}

void ConsoleRun::put_file(std::string_view name, std::string_view bytes) const {
  folder_.write(name, bytes);
}

void ConsoleRun::start() {
  {
    const Console console;
    prepare_console(console);
  }
  // Taken after the preparation and before the program exists, so a later `settings_now` can be
  // compared with what the program found.
  before_ = settings_now();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_;
  startup.hStdOutput = output_;
  startup.hStdError = output_;
  // The path goes in separately, so the command line holds just the program's name. CreateProcessW
  // may write into that line, hence a modifiable string. Inheritance must be TRUE for the stream
  // handles to work, and creation flags of 0 keep the program in this console and able to get
  // Ctrl+C.
  const std::wstring program = wide(DE103_BINARY);
  std::wstring line = L"de103.exe";
  const std::wstring work = folder().wstring();
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        work.c_str(), &startup, &process_)) {
    fail("CreateProcessW");
  }
  ::CloseHandle(process_.hThread);
  process_.hThread = nullptr;
}

void ConsoleRun::press(WORD virtual_key, DWORD control_state, wchar_t character) {
  // Record 0 is the key going down, record 1 the same key coming up; both go in with one call.
  INPUT_RECORD records[2]{};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    key.bKeyDown = i == 0;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtual_key;
    key.wVirtualScanCode = static_cast<WORD>(::MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
    key.uChar.UnicodeChar = character;
    key.dwControlKeyState = control_state;
  }
  DWORD written = 0;
  if (!::WriteConsoleInputW(input_, records, 2, &written) || written != 2) {
    fail("WriteConsoleInputW");
  }
}

void ConsoleRun::type(std::string_view text) {
  for (const wchar_t character : wide(text)) {
    const SHORT scan = ::VkKeyScanW(character);
    WORD key = 0;
    DWORD state = 0;
    // The low byte is the virtual key, the high byte the shift state: on a US layout 'A' gives key
    // 0x41 with bit 1, Shift. Ctrl and Alt together (bits 2 and 4) stand for AltGr, which a
    // keyboard reports as left Ctrl with right Alt. A character that no key makes gives -1 and is
    // sent with key 0 and its character alone.
    if (scan != -1) {
      key = LOBYTE(scan);
      const BYTE shifts = HIBYTE(scan);
      if (shifts & 1) state |= SHIFT_PRESSED;
      if (shifts & 2) state |= LEFT_CTRL_PRESSED;
      if (shifts & 4) state |= (shifts & 2) ? RIGHT_ALT_PRESSED : LEFT_ALT_PRESSED;
    }
    press(key, state, character);
  }
}

void ConsoleRun::control_c_event() {
  // Group 0 means every process on this console, this one included, which is why the constructor
  // installs `on_control_event`.
  if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) fail("GenerateConsoleCtrlEvent");
}

void ConsoleRun::resize(int columns, int lines) {
  set_console_size(output_, columns, lines);
}

ConsoleScreen ConsoleRun::capture() const {
  ConsoleScreen screen;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO cursor{};
  if (!::GetConsoleScreenBufferInfo(output_, &info) || !::GetConsoleCursorInfo(output_, &cursor)) {
    fail("reading the console's state");
  }
  // ReadConsoleOutputW writes the area it really read back into the rectangle, so it gets a copy
  // and `info.srWindow` stays good for the cursor sums below.
  SMALL_RECT window = info.srWindow;
  screen.width_ = window.Right - window.Left + 1;
  screen.height_ = window.Bottom - window.Top + 1;
  screen.cells_.resize(static_cast<std::size_t>(screen.width_ * screen.height_));
  if (!::ReadConsoleOutputW(
          output_, screen.cells_.data(),
          COORD{static_cast<SHORT>(screen.width_), static_cast<SHORT>(screen.height_)}, COORD{0, 0},
          &window)) {
    fail("ReadConsoleOutputW");
  }
  screen.cursor_line_ = info.dwCursorPosition.Y - info.srWindow.Top + 1;
  screen.cursor_column_ = info.dwCursorPosition.X - info.srWindow.Left + 1;
  screen.cursor_visible_ = cursor.bVisible != FALSE;
  screen.cursor_size_ = static_cast<int>(cursor.dwSize);
  return screen;
}

::testing::AssertionResult ConsoleRun::wait_for(
    const std::function<bool(const ConsoleScreen&)>& state, std::string_view what) {
  const auto end = std::chrono::steady_clock::now() + DEADLINE;
  for (;;) {
    screen_ = capture();
    // The state is tested before the clock, so even the last look can succeed and at least one
    // look is made.
    if (state(screen_)) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= end) {
      return ::testing::AssertionFailure() << "never saw " << what << "; the screen shows\n"
                                           << screen_.dump();
    }
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
}

::testing::AssertionResult ConsoleRun::wait_for_lines(const std::vector<std::string>& lines,
                                                      std::string_view what) {
  return wait_for([&](const ConsoleScreen& screen) { return screen.shows(lines); }, what);
}

::testing::AssertionResult ConsoleRun::wait_for_end(int& exit_code) {
  const DWORD waited =
      ::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(DEADLINE.count()));
  // Captured after the wait, so `screen_` holds the program's final output, or what it shows when
  // the time is up. In the latter case `exit_code` is left as it was.
  screen_ = capture();
  if (waited != WAIT_OBJECT_0) {
    return ::testing::AssertionFailure() << "the program did not end; the screen shows\n"
                                         << screen_.dump();
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process_.hProcess, &code);
  exit_code = static_cast<int>(code);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ConsoleRun::press_key_until_end(int& exit_code) {
  const auto end = std::chrono::steady_clock::now() + DEADLINE;
  while (std::chrono::steady_clock::now() < end) {
    press('Q', 0, L'q');
    if (::WaitForSingleObject(process_.hProcess, KEY_RETRY_MS) == WAIT_OBJECT_0) {
      // The program has already ended, so this returns without waiting and fills in the exit code
      // and the final screen.
      return wait_for_end(exit_code);
    }
  }
  screen_ = capture();
  return ::testing::AssertionFailure() << "no key ended the program; the screen shows\n"
                                       << screen_.dump();
}

ConsoleSettings ConsoleRun::settings_now() {
  // Fresh handles let this static method work without a `ConsoleRun`, and opening CONOUT$ anew
  // gives the screen buffer active at this moment.
  const Console console;
  ConsoleSettings settings;
  CONSOLE_CURSOR_INFO cursor{};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleMode(console.input, &settings.input_mode) ||
      !::GetConsoleMode(console.output, &settings.output_mode) ||
      !::GetConsoleCursorInfo(console.output, &cursor) ||
      !::GetConsoleScreenBufferInfo(console.output, &info)) {
    fail("reading the console's settings");
  }
  settings.cursor_size = cursor.dwSize;
  settings.cursor_visible = cursor.bVisible != FALSE;
  settings.attributes = info.wAttributes;
  return settings;
}

std::vector<std::string> lines_after_banner(const std::vector<std::string>& more) {
  std::vector<std::string> lines = e2e::expected_banner_lines();
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

std::string padded(std::string_view text) {
  std::string line(text);
  // Longer text is returned whole, not cut to the width.
  if (line.size() < WIDTH) line.resize(WIDTH, ' ');
  return line;
}

}  // namespace de103::e2e_console
