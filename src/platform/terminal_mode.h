#pragma once

#include <termios.h>

namespace de103::platform {

// Puts a terminal into byte-at-a-time input for the length of its life: no line editing, no
// echo (the console echoes the answer itself) and no signals from Ctrl+C (the console takes
// Ctrl+C as a key). The settings of before are put back when it ends.
class RawInputMode {
 public:
  explicit RawInputMode(int fd);
  ~RawInputMode();
  RawInputMode(const RawInputMode&) = delete;
  RawInputMode& operator=(const RawInputMode&) = delete;

 private:
  int fd_;
  bool active_ = false;
  termios saved_{};
};

}  // namespace de103::platform
