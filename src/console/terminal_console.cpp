#include "console/terminal_console.h"

#include <algorithm>

#include "console/screen_renderer.h"
#include "run/run_error.h"

namespace de103::console {
namespace {

constexpr auto KEY_POLL = std::chrono::milliseconds(100);
constexpr int FUNCTION_KEYS = 12;
constexpr int FUNCTION_LABEL_STEP = 8;

}  // namespace

TerminalConsoleOutput::TerminalConsoleOutput(std::unique_ptr<ModelRenderer> renderer, int width,
                                             int height, WindowSizeSource window_size)
    : model_(width, height), renderer_(std::move(renderer)), window_size_(std::move(window_size)) {
  renderer_->begin(model_);
}

TerminalConsoleOutput::TerminalConsoleOutput(platform::ByteOutput& terminal, int width, int height,
                                             bool utf8, WindowSizeSource window_size)
    : TerminalConsoleOutput(std::make_unique<ScreenRenderer>(terminal, utf8), width, height,
                            std::move(window_size)) {}

TerminalConsoleOutput::~TerminalConsoleOutput() {
  follow_window();
  renderer_->render(model_, ModelRenderer::Cursor::hidden);
  renderer_->end(model_);
}

void TerminalConsoleOutput::write(std::string_view text) {
  model_.write(text);
  // A form feed clears the screen as clear_screen does, the function-key line drawn again.
  if (function_line_ && text.find('\f') != std::string_view::npos) show_function_line(true);
}

void TerminalConsoleOutput::show_answer(const LineEditor& editor) {
  const std::string_view answer = editor.answer();
  if (!typing_) {
    typing_ = true;
    answer_line_ = model_.cursor_line();
    answer_column_ = model_.cursor_column();
    drawn_ = 0;
  }
  const std::size_t width = static_cast<std::size_t>(model_.width());
  const int last_text_line = model_.height() - 1;
  const std::size_t origin = static_cast<std::size_t>(answer_column_ - 1);
  const std::size_t cells = std::max(answer.size(), drawn_);
  const std::size_t cursor_cell = origin + editor.position();
  const std::size_t last_cell = std::max(cells > 0 ? origin + cells - 1 : origin, cursor_cell);

  // An answer that runs past the text area's last line scrolls it, taking its start along.
  const int needed = answer_line_ + static_cast<int>(last_cell / width);
  if (needed > last_text_line) {
    model_.scroll_text_area(needed - last_text_line);
    answer_line_ -= needed - last_text_line;
  }
  for (std::size_t i = 0; i < cells; ++i) {
    const std::size_t cell = origin + i;
    const int line = answer_line_ + static_cast<int>(cell / width);
    if (line < 1) continue;
    model_.set_cell(line, static_cast<int>(cell % width) + 1,
                    i < answer.size() ? static_cast<unsigned char>(answer[i]) : ' ');
  }
  drawn_ = answer.size();
  model_.move_cursor(std::max(answer_line_ + static_cast<int>(cursor_cell / width), 1),
                     static_cast<int>(cursor_cell % width) + 1);
  insert_ = editor.insert();
}

void TerminalConsoleOutput::enter_answer(std::string_view) {
  // The line end starts from the line the cursor stands on; the cursor goes out of sight at
  // once, as the run works on.
  typing_ = false;
  model_.line_end();
  flush();
}

void TerminalConsoleOutput::write_plain(std::string_view bytes) {
  typing_ = false;
  model_.write_teletype(bytes);
}

void TerminalConsoleOutput::follow_window() {
  if (!window_size_) return;
  const platform::WindowSize window = window_size_();
  // A window that cannot tell its size is taken to have the model's.
  renderer_->set_window(window.lines > 0 ? window.lines : model_.height(),
                        window.columns > 0 ? window.columns : model_.width());
}

void TerminalConsoleOutput::redraw() {
  // A terminal that changed its size and changed it back may still show other cells.
  renderer_->draw_all_next();
  flush();
}

void TerminalConsoleOutput::flush() {
  follow_window();
  renderer_->render(model_, !typing_  ? ModelRenderer::Cursor::hidden
                            : insert_ ? ModelRenderer::Cursor::block
                                      : ModelRenderer::Cursor::underline);
}

void TerminalConsoleOutput::show_function_line(bool on) {
  function_line_ = on;
  std::string labels;
  if (on) {
    labels.assign(static_cast<std::size_t>(model_.width()), ' ');
    const int keys = std::min(FUNCTION_KEYS, model_.width() / FUNCTION_LABEL_STEP);
    for (int key = 1; key <= keys; ++key) {
      const std::string number = std::to_string(key);
      labels.replace(static_cast<std::size_t>((key - 1) * FUNCTION_LABEL_STEP), number.size(),
                     number);
    }
  }
  model_.set_bottom_line(labels);
}

Key TerminalKeyInput::next_key(const run::CallSite& where) {
  for (;;) {
    checks_.check();
    if (const std::optional<Key> key = keyboard_.wait_key(KEY_POLL)) return *key;
    if (keyboard_.gone()) run::fail_run(run::INPUT_PAST_END, where);
  }
}

void TerminalKeyInput::wait_any_key() {
  keyboard_.wait_any_key();
  // The files are closed by now; a stop signal ends the process, never a break (this wait runs
  // where a failure or a break is being ended).
  checks_.check_stop();
}

}  // namespace de103::console
