#pragma once

#include <atomic>
#include <cstddef>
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

// What a wait for the terminal's input brought.
struct TerminalInput {
  enum class Kind { byte, timed_out, woken, resized, gone };
  Kind kind;
  unsigned char byte = 0;  // for Kind::byte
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

  bool write(std::string_view bytes) override;

  // Waits up to timeout_ms (or without end for -1) for a byte, read as it was typed (see
  // TerminalSession), for a wake_up(), or, while a TerminalSession is active, for a change of
  // the window's size.
  TerminalInput read(int timeout_ms);
  // Ends a read that is waiting, from another thread.
  void wake_up();
  // Drops the bytes typed but not read yet.
  void discard_input();

  int fd() const { return fd_; }

 private:
  friend class TerminalSession;
  Terminal(int fd, bool owned);

  int fd_;
  bool owned_;
  int wake_pipe_[2] = {-1, -1};
  int size_pipe_[2] = {-1, -1};  // a byte in it for each change of the window's size
  // How many of the bytes still to read were typed while the terminal was in its ordinary
  // mode, which turned each CR into an LF: in them an LF is read as the CR it was.
  std::atomic<std::size_t> typed_as_lf_{0};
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
