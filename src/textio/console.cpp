/*
 * Writes text so that it moves to a new line rather than crossing the right edge, and reads
 * answers key by key. Each key goes through a LineEditor, whose step decides whether to ring, go
 * on, finish or break. A prompt is repeated until answer_value accepts the answer.
 */
#include "textio/console.h"

#include <algorithm>

#include "textio/answer_value.h"
#include "textio/run_error.h"

namespace de103::textio {

void Console::clear_screen() { output_.clear(); }

// Text that does not fit starts a new line: at column 75 of 80, 6 columns are left, so 7 bytes
// move down. At column 1 even overlong text is written as it stands.
void Console::print_text(std::string_view text) {
  const int room = output_.width() - (output_.column() - 1);
  if (text.size() > static_cast<std::size_t>(std::max(room, 0)) && output_.column() != 1) {
    output_.line_end();
  }
  output_.write(text);
}

void Console::print_line(std::string_view text) {
  print_text(text);
  output_.line_end();
}

std::string Console::prompt_line(std::string_view prompt, const CallSite& where) {
  for (;;) {
    output_.write(prompt);
    output_.write("? ");
    const std::string answer = read_answer(where);
    if (const std::optional<std::string_view> value = answer_value(answer)) {
      return std::string(*value);
    }
    output_.line_end();
    print_line("Redo from start");
  }
}

std::string Console::read_answer(const CallSite& where) {
  LineEditor editor;
  for (;;) {
    output_.flush();
    const LineEditor::Step step = editor.apply(input_.next_key(where));
    if (step.bell) output_.bell();
    if (step.function_line_switched) function_line_ = !function_line_;
    output_.show_answer(editor);
    switch (step.outcome) {
      case LineEditor::Outcome::editing:
        break;
      case LineEditor::Outcome::entered:
        output_.enter_answer(editor.answer());
        return std::string(editor.answer());
      case LineEditor::Outcome::break_requested:
        break_run();
    }
  }
}

std::string Console::to_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace de103::textio
