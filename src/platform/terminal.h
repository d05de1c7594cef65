#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"

namespace de103::platform {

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
  // Whether the locale's character set is UTF-8.
  static bool utf8_locale();

  bool write(std::string_view bytes) override;

  // Waits up to timeout_ms (or without end for -1) for a byte; nullopt on timeout, after
  // wake_up(), or when the terminal is gone.
  std::optional<unsigned char> read_byte(int timeout_ms);
  // Ends a read_byte that is waiting, from another thread.
  void wake_up();
  // Drops the bytes typed but not read yet.
  void discard_input();

  int fd() const { return fd_; }

 private:
  Terminal(int fd, bool owned);
  int fd_;
  bool owned_;
  int wake_pipe_[2] = {-1, -1};
};

// Byte-at-a-time input for the length of its life: no line editing, no echo, no signals from
// the keyboard (the program takes Ctrl+C as a key) and no flow control (Ctrl+S and Ctrl+Q are
// typed). The settings of before, and the screen's colours, scroll region and cursor (through
// `restore_sequence`), are put back when it ends, and also on a crash: SIGSEGV, SIGABRT, SIGBUS
// and SIGFPE restore and re-raise.
class TerminalSession {
 public:
  TerminalSession(int fd, std::string restore_sequence);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

 private:
  bool active_ = false;
};

// Gives the terminal of the active TerminalSession back at once; safe in a signal handler.
void restore_terminal_now();

}  // namespace de103::platform
