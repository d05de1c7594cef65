#pragma once

#include <string>

#include "console/console.h"
#include "platform/byte_stream.h"
#include "run/run_checks.h"

namespace de103::console {

// The console over a redirected standard output. Every line end, and a CR or LF inside a text,
// goes out as CR LF; the column follows the bytes written (a TAB to the next column 8k + 1; CR,
// LF, 11 and 12 back to column 1; every other byte one on). Nothing of an answer goes out while
// it is typed; after Enter, the final answer and a line end.
class StreamConsoleOutput final : public ConsoleOutput {
 public:
  static constexpr int REDIRECTED_WIDTH = 80;

  StreamConsoleOutput(platform::ByteOutput& out, int width) : out_(out), width_(width) {}

  int width() const override { return width_; }
  int column() const override { return column_; }
  void write(std::string_view text) override;
  void line_end() override;
  void clear() override {}
  void bell() override { pending_.push_back('\a'); }
  void show_answer(const LineEditor&) override {}
  void enter_answer(std::string_view answer) override;
  void write_plain(std::string_view bytes) override;
  void flush() override;
  bool failed() const override { return broken_; }

 private:
  platform::ByteOutput& out_;
  int width_;
  int column_ = 1;
  std::string pending_;
  bool broken_ = false;  // the output refused bytes once: nothing more is sent
};

// Keys from a redirected standard input, one byte per key press.
class StreamKeyInput final : public KeyInput {
 public:
  explicit StreamKeyInput(platform::ByteInput& in) : in_(in) {}
  // The run's requests are acted on before each byte is taken.
  void set_checks(run::RunChecks* checks) { checks_ = checks; }

  Key next_key(const run::CallSite& where) override;
  void discard_waiting() override { in_.discard_waiting(); }
  void wait_any_key() override { in_.read_byte(); }

 private:
  platform::ByteInput& in_;
  run::RunChecks* checks_ = nullptr;
};

}  // namespace de103::console
