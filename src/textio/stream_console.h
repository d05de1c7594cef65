#pragma once

#include <string>

#include "platform/byte_stream.h"
#include "textio/console.h"
#include "textio/run_checks.h"

namespace de103::textio {

// The console over a byte stream: a redirected standard output, or a plain terminal that is
// written line by line. Every line end, and a CR or LF inside a text, goes out as CR LF; the
// column follows the bytes written (a TAB to the next column 8k + 1; CR, LF, 11 and 12 back to
// column 1; every other byte one on).
//
// A redirected output sees nothing of an answer while it is typed, and the final answer with a
// line end after Enter. With `echo_answer` (a terminal) the answer is redrawn as it changes and
// Enter only ends its line.
class StreamConsoleOutput final : public ConsoleOutput {
 public:
  static constexpr int REDIRECTED_WIDTH = 80;

  StreamConsoleOutput(platform::ByteOutput& out, int width, bool echo_answer)
      : out_(out), width_(width), echo_answer_(echo_answer) {}

  int width() const override { return width_; }
  int column() const override { return column_; }
  void write(std::string_view text) override;
  void line_end() override;
  void clear() override {}
  void bell() override { pending_.push_back('\a'); }
  void show_answer(const LineEditor& editor) override;
  void enter_answer(std::string_view answer) override;
  void write_plain(std::string_view bytes) override;
  void flush() override;
  bool failed() const override { return broken_; }

 private:
  platform::ByteOutput& out_;
  int width_;
  bool echo_answer_;
  int column_ = 1;
  std::string pending_;
  bool broken_ = false;  // the output refused bytes once: nothing more is sent
  // The answer as last drawn, for the echo.
  std::string shown_;
  std::size_t shown_position_ = 0;
};

// Keys from a byte stream, one byte per key press. From a terminal, DEL (127) is Backspace, as
// terminals send it for that key.
class StreamKeyInput final : public KeyInput {
 public:
  StreamKeyInput(platform::ByteInput& in, bool terminal) : in_(in), terminal_(terminal) {}
  // The run's requests are acted on before each byte is taken.
  void set_checks(RunChecks* checks) { checks_ = checks; }

  Key next_key(const CallSite& where) override;
  void discard_waiting() override { in_.discard_waiting(); }
  void wait_any_key() override { in_.read_byte(); }

 private:
  platform::ByteInput& in_;
  bool terminal_;
  RunChecks* checks_ = nullptr;
};

}  // namespace de103::textio
