#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"

namespace de103::platform {

// The size of the terminal's window in character cells; 0 where it cannot tell.
struct WindowSize {
  int lines = 0;
  int columns = 0;
};

// A key press as a console of character cells reports it (Windows): the key's virtual-key code,
// the character it typed in the console's code page (0 for none), and the state of the shift,
// control and lock keys. A terminal that sends bytes reports none.
struct KeyRecord {
  std::uint16_t virtual_key = 0;
  unsigned char byte = 0;
  std::uint32_t control_state = 0;  // the CONTROL_STATE_* bits
  bool operator==(const KeyRecord&) const = default;
};

// The bits of KeyRecord::control_state.
inline constexpr std::uint32_t CONTROL_STATE_RIGHT_ALT = 0x0001;
inline constexpr std::uint32_t CONTROL_STATE_LEFT_ALT = 0x0002;
inline constexpr std::uint32_t CONTROL_STATE_RIGHT_CTRL = 0x0004;
inline constexpr std::uint32_t CONTROL_STATE_LEFT_CTRL = 0x0008;
inline constexpr std::uint32_t CONTROL_STATE_SHIFT = 0x0010;
inline constexpr std::uint32_t CONTROL_STATE_NUM_LOCK_ON = 0x0020;
inline constexpr std::uint32_t CONTROL_STATE_SCROLL_LOCK_ON = 0x0040;
inline constexpr std::uint32_t CONTROL_STATE_CAPS_LOCK_ON = 0x0080;
inline constexpr std::uint32_t CONTROL_STATE_ENHANCED = 0x0100;  // a key of the extended block

// What a wait for the terminal's input brought.
struct TerminalInput {
  enum class Kind { byte, key, timed_out, woken, resized, gone };
  Kind kind;
  unsigned char byte = 0;  // for Kind::byte
  KeyRecord key{};         // for Kind::key
};

// The screen of a console of character cells, written cell by cell (Windows). Lines and columns
// count from 1 within the console's window; what lies outside it is not written.
class ScreenCells {
 public:
  // `initial`: the shape and the visibility that the cursor had when the terminal was opened.
  enum class Cursor { hidden, underline, half_block, initial };

  // Cells from (line, column) on along the line: each a character (UTF-16) and an attribute.
  virtual void put(int line, int column, std::u16string_view characters,
                   std::uint8_t attribute) = 0;
  // Moves lines first_line + count to last_line up to first_line, blanking the lines freed.
  virtual void scroll_up(int first_line, int last_line, int count, std::uint8_t attribute) = 0;
  // Every cell of the window blank.
  virtual void clear(std::uint8_t attribute) = 0;
  virtual void move_cursor(int line, int column) = 0;
  virtual void set_cursor(Cursor cursor) = 0;
  virtual void bell() = 0;

 protected:
  ~ScreenCells() = default;
};

// The terminal the program runs in: the controlling terminal, or a standard stream that is one.
class Terminal final : public ByteOutput {
 public:
  // nullopt when there is no terminal at all (cron, CI, a pipe with no terminal behind it).
  static std::optional<Terminal> open();
  Terminal(Terminal&& other) noexcept;
  Terminal& operator=(Terminal&&) = delete;
  ~Terminal();

  int columns() const;  // 0 when it cannot tell
  int lines() const;
  WindowSize window_size() const;
  // Whether the locale's character set is UTF-8.
  static bool utf8_locale();

  // Bytes for the terminal to show: its control sequences (POSIX), or plain text (Windows).
  bool write(std::string_view bytes) override;
  // The screen's cells, where the console is one of character cells (Windows): the screen is
  // then drawn through them, not with control sequences. nullptr for a terminal that takes
  // bytes.
  ScreenCells* cells();

  // Waits up to timeout_ms (or without end for -1) for a byte, read as it was typed (see
  // TerminalSession), or a key record on a console of cells, for a wake_up(), or, while a
  // TerminalSession is active, for a change of the window's size.
  TerminalInput read(int timeout_ms);
  // Ends a read that is waiting, from another thread.
  void wake_up();
  // Drops the bytes typed but not read yet.
  void discard_input();

 private:
  friend class TerminalSession;
  struct Device;  // the host's handles of the terminal
  explicit Terminal(std::unique_ptr<Device> device);

  std::unique_ptr<Device> device_;
};

// Byte-at-a-time input for the length of its life: no line editing, no echo, no signals from
// the keyboard (the program takes Ctrl+C as a key) and no flow control (Ctrl+S and Ctrl+Q are
// typed). The settings of before, and the screen's colours, scroll region and cursor (through
// `restore_sequence`), are put back when it ends, and also on a crash: SIGSEGV, SIGABRT, SIGBUS
// and SIGFPE restore and re-raise.
//
// Keys typed before it began (type-ahead) wait in the terminal's queue as its ordinary mode made
// them: with ICRNL on (and IGNCR off), Enter's CR is there as an LF. Those bytes, counted the
// moment byte-at-a-time input begins, are read with their LFs as CRs again; an LF typed later
// (Ctrl+J) stays an LF. While it lives, SIGWINCH makes the terminal's read report the change.
//
// On a Windows console the same holds through the console's modes: processed input, line input
// and echo off (Ctrl+C is a key), window events on; the modes, the cursor and the attributes of
// before are put back when it ends.
class TerminalSession {
 public:
  TerminalSession(Terminal& terminal, std::string restore_sequence);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

 private:
  bool active_ = false;
};

// Gives the terminal of the active TerminalSession back at once; safe in a signal handler.
void restore_terminal_now();

}  // namespace de103::platform
