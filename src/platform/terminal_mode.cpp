#include "platform/terminal_mode.h"

namespace de103::platform {

RawInputMode::RawInputMode(int fd) : fd_(fd) {
  if (::tcgetattr(fd_, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);  // bytes as typed; Ctrl+C is a key
  raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON);    // Enter stays CR; Ctrl+S and Ctrl+Q are typed
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  active_ = ::tcsetattr(fd_, TCSADRAIN, &raw) == 0;
}

RawInputMode::~RawInputMode() {
  if (active_) ::tcsetattr(fd_, TCSADRAIN, &saved_);
}

}  // namespace de103::platform
