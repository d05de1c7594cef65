#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "platform/standard_streams.h"

namespace de103::platform {

struct Terminal::Device {
  Device(int terminal_fd, bool owned_fd) : fd(terminal_fd), owned(owned_fd) {
    for (int* pipe : {wake_pipe, size_pipe}) {
      if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) pipe[0] = pipe[1] = -1;
    }
  }
  ~Device() {
    if (owned) ::close(fd);
    for (const int end : {wake_pipe[0], wake_pipe[1], size_pipe[0], size_pipe[1]}) {
      if (end >= 0) ::close(end);
    }
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  int fd;
  bool owned;
  int wake_pipe[2] = {-1, -1};
  int size_pipe[2] = {-1, -1};  // a byte in it for each change of the window's size
  // How many of the bytes still to read were typed while the terminal was in its ordinary
  // mode, which turned each CR into an LF: in them an LF is read as the CR it was.
  std::atomic<std::size_t> typed_as_lf{0};
};

std::optional<Terminal> Terminal::open() {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) return Terminal(std::make_unique<Device>(tty, true));
  if (::isatty(STDIN_FILENO)) return Terminal(std::make_unique<Device>(STDIN_FILENO, false));
  if (::isatty(STDOUT_FILENO)) return Terminal(std::make_unique<Device>(STDOUT_FILENO, false));
  return std::nullopt;
}

Terminal::Terminal(std::unique_ptr<Device> device) : device_(std::move(device)) {}
Terminal::Terminal(Terminal&& other) noexcept = default;
Terminal::~Terminal() = default;

ScreenCells* Terminal::cells() { return nullptr; }

int Terminal::columns() const {
  winsize size{};
  return ::ioctl(device_->fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

int Terminal::lines() const {
  winsize size{};
  return ::ioctl(device_->fd, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
}

WindowSize Terminal::window_size() const {
  winsize size{};
  if (::ioctl(device_->fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

bool Terminal::utf8_locale() {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

bool Terminal::write(std::string_view bytes) {
  return write_all(device_->fd, bytes);
}

namespace {

// Empties a non-blocking pipe; whether anything was in it.
bool drain(int pipe_end) {
  bool any = false;
  char drained[64];
  while (::read(pipe_end, drained, sizeof drained) > 0) any = true;
  return any;
}

}  // namespace

TerminalInput Terminal::read(int timeout_ms) {
  pollfd watched[3] = {{device_->fd, POLLIN, 0}, {device_->wake_pipe[0], POLLIN, 0}, {device_->size_pipe[0], POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(watched, 3, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return {TerminalInput::Kind::gone};
    if (ready == 0) return {TerminalInput::Kind::timed_out};
    if (watched[1].revents != 0 && drain(device_->wake_pipe[0])) return {TerminalInput::Kind::woken};
    if (watched[2].revents != 0 && drain(device_->size_pipe[0])) return {TerminalInput::Kind::resized};
    if (watched[0].revents == 0) continue;
    unsigned char byte;
    const ssize_t got = ::read(device_->fd, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got != 1) return {TerminalInput::Kind::gone};
    // A byte of the type-ahead: the ordinary mode's LF was Enter's CR.
    std::size_t typed_as_lf = device_->typed_as_lf.load();
    while (typed_as_lf > 0 && !device_->typed_as_lf.compare_exchange_weak(typed_as_lf, typed_as_lf - 1)) {
    }
    if (typed_as_lf > 0 && byte == '\n') byte = '\r';
    return {TerminalInput::Kind::byte, byte};
  }
}

void Terminal::wake_up() {
  if (device_->wake_pipe[1] >= 0) {
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(device_->wake_pipe[1], &wake, 1);
  }
}

void Terminal::discard_input() {
  ::tcflush(device_->fd, TCIFLUSH);
  device_->typed_as_lf.store(0);
}

namespace {

// What a signal handler needs to give the terminal back. A handler cannot reach an object, so
// this one session's settings live here while it is active.
struct SavedTerminal {
  int fd = -1;
  termios settings{};
  char restore[64] = {};
  std::size_t restore_length = 0;
  int size_pipe = -1;  // the write end of the terminal's pipe for changes of the window's size
  struct sigaction previous[32] = {};
};
SavedTerminal saved_terminal;
volatile std::sig_atomic_t restored = 0;

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

// The action for SIGWINCH that the session replaced.
struct sigaction previous_window_action {};

}  // namespace

void restore_terminal_now() {
  if (restored || saved_terminal.fd < 0) return;
  restored = 1;
  [[maybe_unused]] const ssize_t ignored =
      ::write(saved_terminal.fd, saved_terminal.restore, saved_terminal.restore_length);
  ::tcsetattr(saved_terminal.fd, TCSANOW, &saved_terminal.settings);
}

namespace {

void on_crash(int signal_number) {
  restore_terminal_now();
  // End as the signal says: with its default action, raised again.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void on_window_change(int) {
  const int saved_errno = errno;
  const char change = 1;
  // The pipe is non-blocking: when it is full, a change is already waiting to be seen.
  [[maybe_unused]] const ssize_t ignored = ::write(saved_terminal.size_pipe, &change, 1);
  errno = saved_errno;
}

}  // namespace

TerminalSession::TerminalSession(Terminal& terminal, std::string restore_sequence) {
  const int fd = terminal.device_->fd;
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return;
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
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  active_ = ::tcsetattr(fd, TCSADRAIN, &raw) == 0;
  if (!active_) return;
  // Counted at once, before anything is read: in the ordinary mode the count holds only whole
  // lines, in byte-at-a-time mode all of the queue. A Ctrl+J typed ahead is read as Enter: the
  // ordinary mode left nothing to tell it from a CR by.
  int waiting = 0;
  const bool cr_became_lf = (settings.c_iflag & ICRNL) != 0 && (settings.c_iflag & IGNCR) == 0;
  if (cr_became_lf && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) {
    terminal.device_->typed_as_lf.store(static_cast<std::size_t>(waiting));
  }

  saved_terminal.size_pipe = terminal.device_->size_pipe[1];
  struct sigaction window_action {};
  window_action.sa_handler = on_window_change;
  sigemptyset(&window_action.sa_mask);
  // The run's file and terminal calls go on where the signal found them.
  window_action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &window_action, &previous_window_action);
}

TerminalSession::~TerminalSession() {
  if (!active_) return;
  ::sigaction(SIGWINCH, &previous_window_action, nullptr);
  saved_terminal.size_pipe = -1;
  restore_terminal_now();
  saved_terminal.fd = -1;
  for (const int signal_number : CRASH_SIGNALS) {
    ::sigaction(signal_number, &saved_terminal.previous[signal_number], nullptr);
  }
}

}  // namespace de103::platform
