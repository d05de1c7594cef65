#include "platform/terminal.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/win32/console_break.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace de103::platform {
namespace {

// The cursor's size, in per cent of a cell: the console's small cursor (its default), and the
// half-height block.
constexpr DWORD UNDERLINE_CURSOR_SIZE = 25;
constexpr DWORD HALF_BLOCK_CURSOR_SIZE = 50;

// How many input records one read takes at most.
constexpr DWORD RECORDS_PER_READ = 16;

// How long after the session's start a key still counts as typed ahead, unless the keys typed
// ahead have come before. A console holds what was typed before the start at once; wine's
// console on a terminal reads the terminal's queue only once the program asks for input, and
// hands it over a moment later, in one batch.
constexpr ULONGLONG TYPE_AHEAD_WINDOW_MS = 1000;

constexpr unsigned char LINE_FEED = 10;

// The input mode of a session: no processed input (Ctrl+C is a key), no line input, no echo,
// no mouse and no virtual-terminal sequences (keys come as key records); window events on.
// Insert mode, QuickEdit and the automatic position are the user's settings and are kept.
constexpr DWORD KEPT_INPUT_MODES =
    ENABLE_INSERT_MODE | ENABLE_QUICK_EDIT_MODE | ENABLE_AUTO_POSITION;
constexpr DWORD SESSION_INPUT_MODE = ENABLE_EXTENDED_FLAGS | ENABLE_WINDOW_INPUT;

HANDLE open_console(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// The key's character in code page 437; 0 for none, "?" for one that the code page lacks.
unsigned char dos_byte(wchar_t character) {
  if (character == 0) return 0;
  const std::string dos = dos_of_wide(std::wstring_view(&character, 1));
  return dos.size() == 1 ? static_cast<unsigned char>(dos[0]) : '?';
}

KeyRecord key_record(const KEY_EVENT_RECORD& key) {
  return KeyRecord{key.wVirtualKeyCode, dos_byte(key.uChar.UnicodeChar), key.dwControlKeyState};
}

// The keys read from the console and not handed out yet, and those that the control handler
// hands on as keys.
struct KeyQueue {
  KeyQueue() : delivered(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~KeyQueue() {
    if (valid_handle(delivered)) ::CloseHandle(delivered);
  }
  KeyQueue(const KeyQueue&) = delete;
  KeyQueue& operator=(const KeyQueue&) = delete;

  // From the control handler's thread.
  void deliver(const KeyRecord& record) {
    {
      std::lock_guard lock(mutex);
      if (record.virtual_key == VK_CANCEL && breaks_read-- > 0) return;
      waiting.push_back(record);
    }
    ::SetEvent(delivered);
  }

  // A Ctrl+Break read from the console's input, under the lock. A console that reports the
  // press both as a control event and as a key record gives one key: each one of a kind that
  // the other kind has not matched yet is taken, the one that matches it is dropped.
  void break_read(const KeyRecord& record) {
    if (breaks_read++ < 0) return;
    waiting.push_back(record);
  }

  std::optional<KeyRecord> take() {
    std::lock_guard lock(mutex);
    if (waiting.empty()) return std::nullopt;
    const KeyRecord record = waiting.front();
    waiting.pop_front();
    return record;
  }

  HANDLE delivered;  // set when the control handler has delivered a key
  std::mutex mutex;
  std::deque<KeyRecord> waiting;
  // Ctrl+Break read from the input less those delivered by the control handler.
  int breaks_read = 0;
  std::atomic<bool> session_active{false};  // window events are reported only then
};

}  // namespace

struct Terminal::Device {
  // The screen buffer's cells in the window, from the window's top left as it was when the
  // terminal was opened (and again after each change of the window's size): the screen stays
  // where it is in the buffer while the user scrolls the window over it.
  class Cells final : public ScreenCells {
   public:
    explicit Cells(Device& device) : device_(device) {}

    void put(int line, int column, std::u16string_view characters,
             std::uint8_t attribute) override {
      const int room = device_.window_columns - (column - 1);
      const int count = std::min(static_cast<int>(characters.size()), room);
      if (line < 1 || line > device_.window_lines || column < 1 || count <= 0) return;
      cells_.resize(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        cells_[i].Char.UnicodeChar = static_cast<wchar_t>(characters[i]);
        cells_[i].Attributes = attribute;
      }
      const COORD at = device_.buffer_position(line, column);
      SMALL_RECT region{at.X, at.Y, static_cast<SHORT>(at.X + count - 1), at.Y};
      ::WriteConsoleOutputW(device_.output, cells_.data(), COORD{static_cast<SHORT>(count), 1},
                            COORD{0, 0}, &region);
    }

    void scroll_up(int first_line, int last_line, int count, std::uint8_t attribute) override {
      last_line = std::min(last_line, device_.window_lines);
      if (first_line < 1 || first_line > last_line || count < 1) return;
      count = std::min(count, last_line - first_line + 1);
      // The lines that stay move up to the first line; the lines they leave are blanked.
      if (first_line + count <= last_line) {
        const COORD from = device_.buffer_position(first_line + count, 1);
        const COORD to = device_.buffer_position(last_line, device_.window_columns);
        const SMALL_RECT moved{from.X, from.Y, to.X, to.Y};
        CHAR_INFO fill{};
        fill.Char.UnicodeChar = L' ';
        fill.Attributes = attribute;
        ::ScrollConsoleScreenBufferW(device_.output, &moved, nullptr,
                                     device_.buffer_position(first_line, 1), &fill);
      }
      blank_lines(last_line - count + 1, last_line, attribute);
    }

    void clear(std::uint8_t attribute) override { blank_lines(1, device_.window_lines, attribute); }

    void move_cursor(int line, int column) override {
      ::SetConsoleCursorPosition(device_.output, device_.buffer_position(line, column));
    }

    void set_cursor(Cursor cursor) override {
      CONSOLE_CURSOR_INFO info = device_.cursor_before;
      switch (cursor) {
        case Cursor::hidden:
          info.bVisible = FALSE;
          break;
        case Cursor::underline:
          info = {UNDERLINE_CURSOR_SIZE, TRUE};
          break;
        case Cursor::half_block:
          info = {HALF_BLOCK_CURSOR_SIZE, TRUE};
          break;
        case Cursor::initial:
          break;
      }
      ::SetConsoleCursorInfo(device_.output, &info);
    }

    // The console's own bell: BEL written with processed output, which the session keeps on.
    void bell() override {
      DWORD written = 0;
      ::WriteConsoleW(device_.output, L"\a", 1, &written, nullptr);
    }

   private:
    void blank_lines(int first_line, int last_line, std::uint8_t attribute) {
      const DWORD length = static_cast<DWORD>(device_.window_columns);
      for (int line = first_line; line <= last_line; ++line) {
        const COORD at = device_.buffer_position(line, 1);
        DWORD done = 0;
        ::FillConsoleOutputCharacterW(device_.output, L' ', length, at, &done);
        ::FillConsoleOutputAttribute(device_.output, attribute, length, at, &done);
      }
    }

    Device& device_;
    std::vector<CHAR_INFO> cells_;
  };

  Device(HANDLE input_handle, HANDLE output_handle, const CONSOLE_SCREEN_BUFFER_INFO& info)
      : input(input_handle),
        output(output_handle),
        wake_event(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        cells(*this) {
    take_window(info);
    if (!::GetConsoleCursorInfo(output, &cursor_before))
      cursor_before = {UNDERLINE_CURSOR_SIZE, TRUE};
  }
  ~Device() {
    for (const HANDLE handle : {input, output, wake_event}) {
      if (valid_handle(handle)) ::CloseHandle(handle);
    }
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  void take_window(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    window_left = info.srWindow.Left;
    window_top = info.srWindow.Top;
    window_columns = info.srWindow.Right - info.srWindow.Left + 1;
    window_lines = info.srWindow.Bottom - info.srWindow.Top + 1;
  }

  COORD buffer_position(int line, int column) const {
    return COORD{static_cast<SHORT>(window_left + column - 1),
                 static_cast<SHORT>(window_top + line - 1)};
  }

  // Turns the records waiting in the console's input into keys; whether the window's size
  // changed among them. Under the lock, so that a discard cannot empty the input between the
  // count and the read, which would then wait for the next key.
  bool read_records() {
    std::lock_guard lock(keys.mutex);
    DWORD available = 0;
    if (!::GetNumberOfConsoleInputEvents(input, &available)) {
      broken = true;
      return false;
    }
    if (available == 0) return false;
    INPUT_RECORD records[RECORDS_PER_READ];
    DWORD got = 0;
    if (!::ReadConsoleInputW(input, records, std::min(available, RECORDS_PER_READ), &got)) {
      broken = true;
      return false;
    }
    bool resized = false;
    bool keys_read = false;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
      if (records[i].EventType == KEY_EVENT) {
        take_key(records[i].Event.KeyEvent);
        keys_read = true;
      }
    }
    // What was typed ahead comes in one batch of keys (wine's console hands over all that the
    // terminal held at once): once it is taken whole, the keys are typed now.
    if (keys_read && got == available) type_ahead_until = 0;
    return resized;
  }

  void take_key(const KEY_EVENT_RECORD& key) {
    if (!key.bKeyDown) {
      // A character composed with Alt and the keypad comes with the release of Alt.
      if (key.wVirtualKeyCode == VK_MENU && key.uChar.UnicodeChar != 0) {
        keys.waiting.push_back(KeyRecord{0, dos_byte(key.uChar.UnicodeChar), 0});
      }
      // PrtSc's press is often taken by the system (for a screenshot): then its release is
      // the key.
      if (key.wVirtualKeyCode == VK_SNAPSHOT) {
        if (!snapshot_pressed) keys.waiting.push_back(key_record(key));
        snapshot_pressed = false;
      }
      return;
    }
    if (key.wVirtualKeyCode == VK_SNAPSHOT) snapshot_pressed = true;
    KeyRecord record = key_record(key);
    // An LF typed ahead is Enter: a terminal in its ordinary mode turns Enter's CR into an LF
    // before wine's console reads it, which leaves nothing to tell it from Ctrl+J by.
    if (record.byte == LINE_FEED && ::GetTickCount64() < type_ahead_until) {
      record = KeyRecord{VK_RETURN, '\r', 0};
    }
    for (WORD repeat = 0; repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat) {
      if (key.wVirtualKeyCode == VK_CANCEL) {
        keys.break_read(record);
      } else {
        keys.waiting.push_back(record);
      }
    }
  }

  HANDLE input;
  HANDLE output;
  HANDLE wake_event;
  CONSOLE_CURSOR_INFO cursor_before{};
  int window_left = 0;
  int window_top = 0;
  int window_columns = 0;
  int window_lines = 0;
  Cells cells;
  KeyQueue keys;
  bool snapshot_pressed = false;  // PrtSc's press was seen: its release is no key
  bool broken = false;
  // Until when (GetTickCount64) the keys read are typed ahead; 0 outside a session, and after
  // a discard. Changed under the lock of `keys`.
  ULONGLONG type_ahead_until = 0;
};

std::optional<Terminal> Terminal::open() {
  const HANDLE input = open_console(L"CONIN$");
  const HANDLE output = open_console(L"CONOUT$");
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (valid_handle(input) && valid_handle(output) && ::GetConsoleMode(input, &mode) &&
      ::GetConsoleScreenBufferInfo(output, &info)) {
    return Terminal(std::make_unique<Device>(input, output, info));
  }
  for (const HANDLE handle : {input, output}) {
    if (valid_handle(handle)) ::CloseHandle(handle);
  }
  return std::nullopt;
}

Terminal::Terminal(std::unique_ptr<Device> device) : device_(std::move(device)) {}
Terminal::Terminal(Terminal&& other) noexcept = default;
Terminal::~Terminal() = default;

int Terminal::columns() const {
  return window_size().columns;
}
int Terminal::lines() const {
  return window_size().lines;
}

WindowSize Terminal::window_size() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(device_->output, &info)) return {};
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int lines = info.srWindow.Bottom - info.srWindow.Top + 1;
  // A window of a new size shows the screen anew from its own top left.
  if (columns != device_->window_columns || lines != device_->window_lines) {
    device_->take_window(info);
  }
  return {lines, columns};
}

bool Terminal::utf8_locale() {
  return false;
}

bool Terminal::write(std::string_view bytes) {
  const std::wstring text = wide_of_dos(bytes);
  DWORD written = 0;
  return text.empty() || (::WriteConsoleW(device_->output, text.data(),
                                          static_cast<DWORD>(text.size()), &written, nullptr) &&
                          written == text.size());
}

ScreenCells* Terminal::cells() {
  return &device_->cells;
}

TerminalInput Terminal::read(int timeout_ms) {
  Device& device = *device_;
  const HANDLE waits[] = {device.keys.delivered, device.wake_event, device.input};
  for (;;) {
    if (const std::optional<KeyRecord> record = device.keys.take()) {
      return {TerminalInput::Kind::key, 0, *record};
    }
    if (device.broken) return {TerminalInput::Kind::gone};
    const DWORD woke =
        ::WaitForMultipleObjects(3, waits, FALSE, timeout_ms < 0 ? INFINITE : DWORD(timeout_ms));
    if (woke == WAIT_TIMEOUT) return {TerminalInput::Kind::timed_out};
    if (woke == WAIT_OBJECT_0) continue;
    if (woke == WAIT_OBJECT_0 + 1) return {TerminalInput::Kind::woken};
    if (woke != WAIT_OBJECT_0 + 2) return {TerminalInput::Kind::gone};
    if (device.read_records() && device.keys.session_active.load()) {
      return {TerminalInput::Kind::resized};
    }
  }
}

void Terminal::wake_up() {
  ::SetEvent(device_->wake_event);
}

void Terminal::discard_input() {
  std::lock_guard lock(device_->keys.mutex);
  ::FlushConsoleInputBuffer(device_->input);
  device_->keys.waiting.clear();
  device_->type_ahead_until = 0;
}

namespace {

// What the control handler and a crash need to give the console back, and the device of the
// active session, which the control handler hands its keys to.
struct SavedConsole {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0;
};
SavedConsole saved_console;
std::atomic<bool> console_saved{false};
std::atomic<bool> console_restored{false};

std::mutex session_mutex;
KeyQueue* session_keys = nullptr;

LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
using SignalHandler = void (*)(int);
SignalHandler previous_abort = SIG_DFL;

LONG WINAPI on_crash(EXCEPTION_POINTERS* exception) {
  restore_terminal_now();
  return previous_filter != nullptr ? previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int signal_number) {
  restore_terminal_now();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Hands a control event on to the active session as a key; false when there is none.
bool deliver_to_session(const KeyRecord& record) {
  std::lock_guard lock(session_mutex);
  if (session_keys == nullptr) return false;
  session_keys->deliver(record);
  return true;
}

}  // namespace

void restore_terminal_now() {
  if (!console_saved.load() || console_restored.exchange(true)) return;
  const SavedConsole& saved = saved_console;
  ::SetConsoleMode(saved.input, saved.input_mode);
  ::SetConsoleMode(saved.output, saved.output_mode);
  ::SetConsoleCursorInfo(saved.output, &saved.cursor);
  ::SetConsoleTextAttribute(saved.output, saved.attributes);
}

TerminalSession::TerminalSession(Terminal& terminal, std::string) {
  Terminal::Device& device = *terminal.device_;
  SavedConsole saved{device.input, device.output};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleMode(device.input, &saved.input_mode) ||
      !::GetConsoleMode(device.output, &saved.output_mode) ||
      !::GetConsoleCursorInfo(device.output, &saved.cursor) ||
      !::GetConsoleScreenBufferInfo(device.output, &info)) {
    return;
  }
  saved.attributes = info.wAttributes;
  saved_console = saved;
  console_restored.store(false);
  console_saved.store(true);
  previous_filter = ::SetUnhandledExceptionFilter(on_crash);
  previous_abort = std::signal(SIGABRT, on_abort);

  active_ = ::SetConsoleMode(device.input,
                             (saved.input_mode & KEPT_INPUT_MODES) | SESSION_INPUT_MODE) != 0;
  // The bell is BEL written to the console: processed output sounds it.
  ::SetConsoleMode(device.output, saved.output_mode | ENABLE_PROCESSED_OUTPUT);
  if (!active_) {
    restore_terminal_now();
    return;
  }
  device.keys.session_active.store(true);
  {
    std::lock_guard keys_lock(device.keys.mutex);
    device.type_ahead_until = ::GetTickCount64() + TYPE_AHEAD_WINDOW_MS;
  }
  std::lock_guard lock(session_mutex);
  session_keys = &device.keys;
}

TerminalSession::~TerminalSession() {
  if (console_saved.load()) {
    {
      std::lock_guard lock(session_mutex);
      if (session_keys != nullptr) session_keys->session_active.store(false);
      session_keys = nullptr;
    }
    restore_terminal_now();
    console_saved.store(false);
    ::SetUnhandledExceptionFilter(previous_filter);
    std::signal(SIGABRT, previous_abort);
  }
}

bool console_takes_break() {
  return deliver_to_session(KeyRecord{VK_CANCEL, 0, LEFT_CTRL_PRESSED});
}

bool console_takes_ctrl_c() {
  return deliver_to_session(KeyRecord{'C', 3, LEFT_CTRL_PRESSED});
}

}  // namespace de103::platform
