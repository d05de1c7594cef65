/*
 * Holds the dialogue together: texts go to a ConsoleOutput, keys come from a KeyInput, and a fresh
 * LineEditor builds each answer. A prompt repeats until answer_value accepts what was typed. The
 * function-line flag belongs to the console, not to an answer, so a switch made during one prompt
 * still counts at the next and after a clear.
 */
#include "console/console.h"

#include <algorithm>

#include "console/answer_value.h"
#include "run/run_error.h"

namespace de103::console {
namespace {

constexpr std::size_t TYPED_GROUP_LIMIT = 16;

}  // namespace

void Console::clear_screen() {
  output_.clear();
  if (function_line_) output_.show_function_line(true);
}

void Console::print_text(std::string_view text) {
  // With width 80 and the cursor in column 75, room is 6: a text of 6 bytes stays, one of 7 moves
  // to the next line.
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

std::string Console::prompt_line(std::string_view prompt, const run::CallSite& where) {
  for (;;) {
    output_.write(prompt);
    output_.write("? ");
    const std::string answer = read_answer(where);
    if (const std::optional<std::string_view> value = answer_value(answer)) {
      // The value is a view into answer, so it is copied before answer goes away.
      return std::string(*value);
    }
    output_.line_end();
    print_line("Redo from start");
  }
}

std::string Console::read_answer(const run::CallSite& where) {
  LineEditor editor;
  input_.answer_begins();
  // The destructor pairs answer_ends with answer_begins on a return and on an exception alike.
  struct AnswerEnds {
    KeyInput& input;
    ~AnswerEnds() { input.answer_ends(); }
  } answer_ends{input_};
  output_.show_answer(editor);
  for (;;) {
    output_.flush();
    // An output that takes nothing any more (a closed pipe) ends the run.
    if (output_.failed()) run::fail_run(run::DEVICE_IO_ERROR, where);
    const Key key = input_.next_key(where);
    LineEditor::Step step;
    if (key.action == KeyAction::type) {
      // Characters already waiting go in with this one, up to a group of 16.
      std::string group(1, static_cast<char>(key.byte));
      while (group.size() < TYPED_GROUP_LIMIT) {
        const std::optional<Key> next = input_.waiting_character();
        if (!next) break;
        group += static_cast<char>(next->byte);
      }
      // One step for the whole group means one redraw for it.
      step = editor.apply_group(group);
    } else {
      step = editor.apply(key);
    }
    if (step.bell) output_.bell();
    if (step.function_line_switched) {
      function_line_ = !function_line_;
      output_.show_function_line(function_line_);
    }
    output_.show_answer(editor);
    switch (step.outcome) {
      case LineEditor::Outcome::editing:
        break;
      case LineEditor::Outcome::entered:
        output_.enter_answer(editor.answer());
        return std::string(editor.answer());
      case LineEditor::Outcome::break_requested:
        // The flush at the head of the loop is not reached again on this path.
        output_.flush();
        run::break_run();
    }
  }
}

}  // namespace de103::console
