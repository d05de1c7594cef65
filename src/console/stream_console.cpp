/*
 * Gathers output in pending_ until flush() hands it over in one write, and turns input bytes into
 * keys. column_ is tracked as text is added, not when it is sent, and write_plain() leaves it
 * untouched.
 */
#include "console/stream_console.h"

#include "run/run_error.h"

namespace de103::console {
namespace {

constexpr int CHECK_INTERVAL_MS = 100;

}  // namespace

void StreamConsoleOutput::write(std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\r':
      case '\n':
        pending_ += "\r\n";
        column_ = 1;
        break;
      case '\t':
        pending_ += c;
        // Integer division finds the tab stop: columns 1 to 8 go to 9, column 9 goes to 17.
        column_ = (column_ - 1) / 8 * 8 + 9;
        break;
      case 11:
      case 12:
        pending_ += c;
        column_ = 1;
        break;
      default:
        pending_ += c;
        ++column_;
    }
  }
}

void StreamConsoleOutput::line_end() {
  pending_ += "\r\n";
  column_ = 1;
}

void StreamConsoleOutput::enter_answer(std::string_view answer) {
  pending_ += answer;
  line_end();
}

void StreamConsoleOutput::write_plain(std::string_view bytes) {
  pending_ += bytes;
}

void StreamConsoleOutput::flush() {
  // After one failed write broken_ stays set, and pending text is dropped rather than piling up.
  if (!pending_.empty() && !broken_ && !out_.write(pending_)) broken_ = true;
  pending_.clear();
}

Key StreamKeyInput::next_key(const run::CallSite& where) {
  for (;;) {
    if (checks_) {
      // The run's requests are acted on while the input has nothing to give, too.
      do {
        // Checked at least once per byte, even when input is already waiting.
        checks_->check();
      } while (!in_.wait_readable(CHECK_INTERVAL_MS));
    }
    const std::optional<unsigned char> byte = in_.read_byte();
    if (!byte) run::fail_run(run::INPUT_PAST_END, where);
    // A byte that stands for no key is skipped.
    if (const std::optional<Key> key = key_of_byte(*byte)) return *key;
  }
}

}  // namespace de103::console
