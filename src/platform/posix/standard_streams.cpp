#include "platform/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

static_assert(de103::platform::STANDARD_INPUT == STDIN_FILENO &&
              de103::platform::STANDARD_OUTPUT == STDOUT_FILENO &&
              de103::platform::STANDARD_ERROR == STDERR_FILENO);

namespace de103::platform {

std::optional<unsigned char> StandardInput::read_byte() {
  if (position_ == filled_) {
    if (ended_) return std::nullopt;
    unsigned char* const buffer = buffer_ ? buffer_.get() : &single_byte_;
    ssize_t got;
    for (;;) {
      got = ::read(STDIN_FILENO, buffer, buffer_ ? CAPACITY : 1);
      if (got >= 0 || errno != EINTR) break;
      if (on_interrupt_) on_interrupt_();
    }
    if (got <= 0) {
      ended_ = true;
      return std::nullopt;
    }
    filled_ = static_cast<std::size_t>(got);
    position_ = 0;
  }
  return (buffer_ ? buffer_.get() : &single_byte_)[position_++];
}

bool StandardInput::wait_readable(int timeout_ms) {
  if (position_ < filled_ || ended_) return true;
  pollfd watched{STDIN_FILENO, POLLIN, 0};
  const int ready = ::poll(&watched, 1, timeout_ms);
  // A signal that cut the wait short is for the caller's checks to act on, as after a timeout;
  // any other error is left for the read to meet.
  return ready > 0 || (ready < 0 && errno != EINTR);
}

void StandardInput::discard_waiting() {
  // Only a keyboard has a queue to empty: the bytes of a redirected input are all answers.
  if (!is_terminal(STDIN_FILENO)) return;
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  position_ = filled_;
}

bool write_all(int fd, std::string_view bytes, const std::function<void()>& on_interrupt) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) {
      if (on_interrupt) on_interrupt();
      continue;
    }
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool StandardOutput::write(std::string_view bytes) {
  return write_all(STDOUT_FILENO, bytes, on_interrupt_);
}

bool StandardError::write(std::string_view bytes) {
  return write_all(STDERR_FILENO, bytes);
}

ClosedStreams hold_closed_standard_streams() {
  ClosedStreams closed;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) closed.output = true;
    if (fd == STDERR_FILENO) closed.error = true;
    // The lowest free descriptor is this one.
    ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
  return closed;
}

bool is_terminal(int fd) {
  return ::isatty(fd) == 1;
}


}  // namespace de103::platform
