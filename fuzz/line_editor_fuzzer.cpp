// The line editor on random keys: bytes as a terminal sends them go through the key decoder
// (the byte FFh stands for the escape timeout), every key into the editor, and the same keys
// into a prompt of the console over an echoing byte stream. Checked: the answer never passes
// its limit and the edit position stays inside it (or just behind its end); a group of typed
// characters does exactly what typing them one by one does, or nothing but the bell when it
// would make the answer too long; the prompt ends with an answer, a break, or the end of the
// keys (62), over a byte stream as on a terminal's screen of any size, where the cursor never
// leaves the screen.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/byte_stream_fakes.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "console/screen_model.h"
#include "console/stream_console.h"
#include "console/terminal_console.h"
#include "console/terminal_keys.h"
#include "fuzz_support.h"
#include "run/run_error.h"

namespace {

using namespace de103;
using console::Key;
using console::KeyAction;
using console::LineEditor;

constexpr unsigned char TIMEOUT = 0xFF;

void check_editor(const LineEditor& editor) {
  DE103_FUZZ_CHECK(editor.answer().size() <= LineEditor::MAX_ANSWER_LENGTH);
  DE103_FUZZ_CHECK(editor.position() <= editor.answer().size());
}

// Keys from a list; past its end the input has ended.
class ListedKeys final : public console::KeyInput {
 public:
  explicit ListedKeys(const std::vector<Key>& keys) : keys_(keys) {}
  Key next_key(const run::CallSite& where) override {
    if (next_ == keys_.size()) run::fail_run(run::INPUT_PAST_END, where);
    return keys_[next_++];
  }
  std::optional<Key> waiting_character() override {
    if (next_ < keys_.size() && keys_[next_].action == KeyAction::type && keys_[next_].byte & 1) {
      return keys_[next_++];
    }
    return std::nullopt;
  }
  void discard_waiting() override {}
  void wait_any_key() override {}

 private:
  const std::vector<Key>& keys_;
  std::size_t next_ = 0;
};

void check_cursor(const console::ScreenModel& model) {
  DE103_FUZZ_CHECK(model.cursor_line() >= 1 && model.cursor_line() <= model.height());
  DE103_FUZZ_CHECK(model.cursor_column() >= 1 && model.cursor_column() <= model.width() + 1);
}

// Prompts until the keys run out; each answer stays within its limit.
void prompt_all(console::ConsoleOutput& output, const std::vector<Key>& keys) {
  ListedKeys input(keys);
  console::Console console(output, input);
  try {
    for (int prompt = 0; prompt < 64; ++prompt) {
      const std::string answer = console.prompt_line("PROMPT");
      DE103_FUZZ_CHECK(answer.size() <= LineEditor::MAX_ANSWER_LENGTH);
    }
  } catch (const run::RunError& error) {
    DE103_FUZZ_CHECK(error.number() == run::INPUT_PAST_END);
  } catch (const run::RunBreak&) {
  }
  output.flush();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes bytes(data, size);
  console::TerminalKeyDecoder decoder;
  std::vector<Key> keys;
  while (!bytes.empty()) {
    const std::uint8_t b = bytes.byte();
    const std::optional<console::KeyEvent> event =
        b == TIMEOUT ? decoder.time_out() : decoder.feed(b);
    if (event && event->run_key == console::RunKey::none) keys.push_back(event->key);
  }
  if (const std::optional<console::KeyEvent> event = decoder.time_out()) {
    if (event->run_key == console::RunKey::none) keys.push_back(event->key);
  }
  DE103_FUZZ_CHECK(!decoder.in_sequence());

  LineEditor editor;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Typed characters whose low bit is set join the one before them as a group.
    if (keys[i].action == KeyAction::type && i + 1 < keys.size() &&
        keys[i + 1].action == KeyAction::type && (keys[i + 1].byte & 1)) {
      std::string group(1, static_cast<char>(keys[i].byte));
      while (group.size() < 16 && i + 1 < keys.size() && keys[i + 1].action == KeyAction::type &&
             (keys[i + 1].byte & 1)) {
        group += static_cast<char>(keys[++i].byte);
      }
      LineEditor one_by_one = editor;
      bool refused = false;
      for (const char c : group) {
        refused |= one_by_one.apply({KeyAction::type, static_cast<unsigned char>(c)}).bell;
      }
      const LineEditor before = editor;
      const LineEditor::Step step = editor.apply_group(group);
      if (step.bell) {
        DE103_FUZZ_CHECK(refused);
        DE103_FUZZ_CHECK(editor.answer() == before.answer());
        DE103_FUZZ_CHECK(editor.position() == before.position());
      } else {
        DE103_FUZZ_CHECK(!refused);
        DE103_FUZZ_CHECK(editor.answer() == one_by_one.answer());
        DE103_FUZZ_CHECK(editor.position() == one_by_one.position());
      }
    } else {
      const std::size_t length = editor.answer().size();
      const LineEditor::Step step = editor.apply(keys[i]);
      if (keys[i].action == KeyAction::escape) DE103_FUZZ_CHECK(editor.answer().empty());
      if (step.bell && keys[i].action == KeyAction::type) {
        DE103_FUZZ_CHECK(editor.answer().size() == length);
      }
    }
    check_editor(editor);
  }

  // The same keys at prompts of the console over a redirected byte stream, and over a terminal's
  // screen of a size the first byte chooses, after the bytes themselves are shown as a text.
  testing::CapturedOutput stream;
  console::StreamConsoleOutput stream_output(stream, 80);
  prompt_all(stream_output, keys);
  testing::CapturedOutput terminal;
  const int width = 10 + (size > 0 ? data[0] % 71 : 70);
  const int height = 2 + (size > 1 ? data[1] % 24 : 23);
  console::TerminalConsoleOutput screen(terminal, width, height, size > 2 && (data[2] & 1));
  {
    const std::vector<Key> no_keys;
    ListedKeys none(no_keys);
    console::Console console(screen, none);
    console.print_text(std::string_view(reinterpret_cast<const char*>(data), size));
    check_cursor(screen.model());
  }
  prompt_all(screen, keys);
  check_cursor(screen.model());
  return 0;
}
