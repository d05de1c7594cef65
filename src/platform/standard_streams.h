#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string_view>

#include "platform/byte_stream.h"

namespace de103::platform {

// File descriptor 0, read in chunks; one byte is handed out at a time.
class StandardInput final : public ByteInput {
 public:
  std::optional<unsigned char> read_byte() override;
  void discard_waiting() override;
  bool wait_readable(int timeout_ms) override;
  // Called when a signal interrupts a read that waits for bytes, before it is made again; it
  // may throw to end the waiting.
  void set_on_interrupt(std::function<void()> on_interrupt) {
    on_interrupt_ = std::move(on_interrupt);
  }

 private:
  static constexpr std::size_t CAPACITY = 4096;
  // Off the stack, which may be small; one byte at a time when there was no memory for it.
  std::unique_ptr<unsigned char[]> buffer_{new (std::nothrow) unsigned char[CAPACITY]};
  unsigned char single_byte_ = 0;
  std::function<void()> on_interrupt_;
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
  bool ended_ = false;
};

// File descriptor 1; every write is carried through to its last byte.
class StandardOutput final : public ByteOutput {
 public:
  bool write(std::string_view bytes) override;
  // Called when a signal interrupts a write that waits for room (a pipe nobody empties), before
  // it is made again; it may throw to end the waiting.
  void set_on_interrupt(std::function<void()> on_interrupt) {
    on_interrupt_ = std::move(on_interrupt);
  }

 private:
  std::function<void()> on_interrupt_;
};

// File descriptor 2, likewise.
class StandardError final : public ByteOutput {
 public:
  bool write(std::string_view bytes) override;
};

// Which of the standard output and the standard error the process began without.
struct ClosedStreams {
  bool output = false;
  bool error = false;
};

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file opened
// later lands on one of them and is taken for a standard stream (a report written to by a
// message meant for standard error, say). Returns which of 1 and 2 were closed.
ClosedStreams hold_closed_standard_streams();

// The descriptors of the standard streams.
inline constexpr int STANDARD_INPUT = 0;
inline constexpr int STANDARD_OUTPUT = 1;
inline constexpr int STANDARD_ERROR = 2;

bool is_terminal(int fd);
// Writes every byte to fd, carrying on after partial writes and interruptions; false when the
// descriptor refuses them.
bool write_all(int fd, std::string_view bytes,
               const std::function<void()>& on_interrupt = nullptr);

}  // namespace de103::platform
