#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console_keys.h"
#include "console/line_editor.h"
#include "run/call_site.h"

namespace de103::console {

// Where the console's texts go: a screen, or a redirected standard output.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  virtual int width() const = 0;
  // The 1-based column the next byte lands in; width() + 1 after a text that filled its line.
  virtual int column() const = 0;
  // The bytes of a text, control codes acting by the console's rules; no fit rule here.
  virtual void write(std::string_view text) = 0;
  virtual void line_end() = 0;
  virtual void clear() = 0;
  virtual void bell() = 0;
  // The answer as it stands after a key.
  virtual void show_answer(const LineEditor& editor) = 0;
  // Enter ended the answer: its line is ended.
  virtual void enter_answer(std::string_view answer) = 0;
  // A failure report or "*Break*": plain bytes at the cursor, past the console's rules.
  virtual void write_plain(std::string_view bytes) = 0;
  // Brings the device up to date; called before the run waits for a key and at its end.
  virtual void flush() = 0;
  // The function-key line on the bottom line, shown or blanked.
  virtual void show_function_line(bool) {}
  // Whether the output has refused bytes (a closed pipe): the run cannot go on being seen.
  virtual bool failed() const { return false; }
};

// Where the keys come from: a keyboard, or a redirected standard input.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // The next key of an answer; the end of a redirected input fails the run with 62.
  virtual Key next_key(const run::CallSite& where) = 0;
  virtual void discard_waiting() = 0;
  // Waits for any key press and drops it.
  virtual void wait_any_key() = 0;
  // A typed character that is already waiting, taken with the one before it as a group; none
  // from a stream, where every byte is handled alone.
  virtual std::optional<Key> waiting_character() { return std::nullopt; }
  // An answer is being typed from here to answer_ends().
  virtual void answer_begins() {}
  virtual void answer_ends() {}
};

// The text screen and the keyboard of the dialogue.
class Console {
 public:
  Console(ConsoleOutput& output, KeyInput& input) : output_(output), input_(input) {}

  void clear_screen();
  // A text that does not fit in the rest of the line starts on the next one (unless the cursor
  // is in column 1 already).
  void print_text(std::string_view text);
  void print_line(std::string_view text);
  // Shows the prompt with "? " behind it and returns the value of the answer typed; an answer
  // that holds more than one value gets "Redo from start" and the prompt again.
  std::string prompt_line(std::string_view prompt,
                          const run::CallSite& where = run::CallSite::current());

  bool function_line() const { return function_line_; }
  ConsoleOutput& output() { return output_; }
  KeyInput& input() { return input_; }

 private:
  std::string read_answer(const run::CallSite& where);

  ConsoleOutput& output_;
  KeyInput& input_;
  bool function_line_ = false;
};

}  // namespace de103::console
