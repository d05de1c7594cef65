/*
 * Terminal finds a descriptor that leads to a terminal and moves bytes over it, with a pipe beside
 * it so that another thread can end a waiting read. TerminalSession switches a descriptor to
 * byte-at-a-time input and keeps its earlier settings in one file-wide record. Its destructor and
 * the crash handler both give the terminal back through restore_terminal_now, which acts once per
 * session. Because the record is shared, only one session may be active at a time.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "platform/standard_streams.h"

namespace de103::platform {

std::optional<Terminal> Terminal::open() {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) return Terminal(tty, true);
  if (::isatty(STDIN_FILENO)) return Terminal(STDIN_FILENO, false);
  if (::isatty(STDOUT_FILENO)) return Terminal(STDOUT_FILENO, false);
  return std::nullopt;
}

// When the pipe cannot be made, both ends are -1: read_byte then watches the terminal alone and
// wake_up does nothing.
Terminal::Terminal(int fd, bool owned) : fd_(fd), owned_(owned) {
  if (::pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
}

// The moved-from object gives up what its destructor would close, so no descriptor is closed
// twice.
Terminal::Terminal(Terminal&& other) noexcept
    : fd_(other.fd_), owned_(other.owned_), wake_pipe_{other.wake_pipe_[0], other.wake_pipe_[1]} {
  other.owned_ = false;
  other.wake_pipe_[0] = other.wake_pipe_[1] = -1;
}

Terminal::~Terminal() {
  if (owned_) ::close(fd_);
  for (const int end : wake_pipe_) {
    if (end >= 0) ::close(end);
  }
}

int Terminal::columns() const {
  winsize size{};
  return ::ioctl(fd_, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

int Terminal::lines() const {
  winsize size{};
  return ::ioctl(fd_, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
}

bool Terminal::utf8_locale() {
  // The name is copied because a later setlocale may overwrite the string returned here. The
  // locale is process-wide, so other threads must not depend on it during this call.
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

bool Terminal::write(std::string_view bytes) {
  return write_all(fd_, bytes);
}

std::optional<unsigned char> Terminal::read_byte(int timeout_ms) {
  pollfd watched[2] = {{fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
  const int count = wake_pipe_[0] >= 0 ? 2 : 1;
  for (;;) {
    const int ready = ::poll(watched, count, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    // A wake-up goes before a byte that is ready too; that byte stays queued for the next call.
    // The pipe is non-blocking, so draining ends once it is empty, and several wake-ups may end
    // just one read.
    if (count == 2 && watched[1].revents != 0) {
      char drained;
      while (::read(wake_pipe_[0], &drained, 1) == 1) {
      }
      return std::nullopt;
    }
    unsigned char byte;
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return std::nullopt;
  }
}

void Terminal::wake_up() {
  if (wake_pipe_[1] >= 0) {
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_pipe_[1], &wake, 1);
  }
}

void Terminal::discard_input() {
  ::tcflush(fd_, TCIFLUSH);
}

namespace {

// What a signal handler needs to give the terminal back. A handler cannot reach an object, so
// this one session's settings live here while it is active.
struct SavedTerminal {
  int fd = -1;
  termios settings{};
  char restore[64] = {};
  std::size_t restore_length = 0;
  struct sigaction previous[32] = {};
};
SavedTerminal saved_terminal;
volatile std::sig_atomic_t restored = 0;

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

}  // namespace

void restore_terminal_now() {
  if (restored || saved_terminal.fd < 0) return;
  // Set before the writing, so that a crash during or after it does not restore a second time.
  restored = 1;
  [[maybe_unused]] const ssize_t ignored =
      ::write(saved_terminal.fd, saved_terminal.restore, saved_terminal.restore_length);
  ::tcsetattr(saved_terminal.fd, TCSANOW, &saved_terminal.settings);
}

namespace {

// The signal is blocked while its handler runs, so the raised one takes effect when this returns.
void on_crash(int signal_number) {
  restore_terminal_now();
  // End as the signal says: with its default action, raised again.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

TerminalSession::TerminalSession(int fd, std::string restore_sequence) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return;
  // The record is filled before the handlers are installed and the mode changes, so a crash in raw
  // mode finds settings to put back. At most 64 bytes of restore_sequence are kept.
  saved_terminal.fd = fd;
  saved_terminal.settings = settings;
  saved_terminal.restore_length = std::min(restore_sequence.size(), sizeof saved_terminal.restore);
  std::memcpy(saved_terminal.restore, restore_sequence.data(), saved_terminal.restore_length);
  restored = 0;

  struct sigaction action {};
  action.sa_handler = on_crash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (const int signal_number : CRASH_SIGNALS) {
    ::sigaction(signal_number, &action, &saved_terminal.previous[signal_number]);
  }

  termios raw = settings;
  raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON);
  // A read waits for one byte, with no timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  active_ = ::tcsetattr(fd, TCSADRAIN, &raw) == 0;
}

TerminalSession::~TerminalSession() {
  if (!active_) return;
  restore_terminal_now();
  saved_terminal.fd = -1;
  for (const int signal_number : CRASH_SIGNALS) {
    ::sigaction(signal_number, &saved_terminal.previous[signal_number], nullptr);
  }
}

}  // namespace de103::platform
