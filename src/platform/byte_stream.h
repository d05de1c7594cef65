#pragma once

#include <optional>
#include <string_view>

namespace de103::platform {

// A source of single bytes: the standard input, or a script in tests.
class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // The next byte; nullopt at the end of the stream.
  virtual std::optional<unsigned char> read_byte() = 0;
  // Drops whatever has arrived but not been read yet.
  virtual void discard_waiting() {}
  // Waits up to timeout_ms for a byte to read (or the end); false when none came in time.
  virtual bool wait_readable(int /*timeout_ms*/) { return true; }
};

// A sink of bytes: the standard output, or a buffer in tests.
class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  // Writes every byte; false when the output refuses them (a closed pipe, say).
  virtual bool write(std::string_view bytes) = 0;
};

}  // namespace de103::platform
