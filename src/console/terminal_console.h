#pragma once

#include <functional>
#include <memory>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/model_renderer.h"
#include "console/screen_model.h"
#include "console/stream_console.h"
#include "platform/byte_stream.h"
#include "platform/terminal.h"
#include "run/run_checks.h"

namespace de103::console {

// The console on a terminal's screen: texts go into the screen model, and the terminal is
// brought up to date by its renderer before the run waits for a key and at its end. Each update
// asks `window_size` (when given) for the window's size: after a change the whole window is
// drawn anew from the model, which keeps the size of the start.
class TerminalConsoleOutput final : public ConsoleOutput {
 public:
  using WindowSizeSource = std::function<platform::WindowSize()>;

  TerminalConsoleOutput(std::unique_ptr<ModelRenderer> renderer, int width, int height,
                        WindowSizeSource window_size = {});
  // On a terminal that takes control sequences (ScreenRenderer).
  TerminalConsoleOutput(platform::ByteOutput& terminal, int width, int height, bool utf8,
                        WindowSizeSource window_size = {});
  ~TerminalConsoleOutput() override;

  int width() const override { return model_.width(); }
  int column() const override { return model_.cursor_column(); }
  void write(std::string_view text) override;
  void line_end() override { model_.line_end(); }
  void clear() override { model_.clear(); }
  void bell() override { model_.write("\a"); }
  void show_answer(const LineEditor& editor) override;
  void enter_answer(std::string_view answer) override;
  void write_plain(std::string_view bytes) override;
  void flush() override;
  void show_function_line(bool on) override;
  // The window has changed its size: the whole of it is drawn anew.
  void redraw();

  const ScreenModel& model() const { return model_; }

 private:
  void follow_window();

  ScreenModel model_;
  std::unique_ptr<ModelRenderer> renderer_;
  WindowSizeSource window_size_;
  bool typing_ = false;
  bool insert_ = false;
  bool function_line_ = false;
  // Where the answer being typed starts, and how many cells it took when last drawn.
  int answer_line_ = 1;
  int answer_column_ = 1;
  std::size_t drawn_ = 0;
};

// Standard output redirected while a terminal is present: the texts go to standard output; the
// screen is cleared and shows the answer as it is typed.
class SplitConsoleOutput final : public ConsoleOutput {
 public:
  SplitConsoleOutput(StreamConsoleOutput& texts, TerminalConsoleOutput& screen)
      : texts_(texts), screen_(screen) {}

  int width() const override { return screen_.width(); }
  int column() const override { return texts_.column(); }
  void write(std::string_view text) override { texts_.write(text); }
  void line_end() override { texts_.line_end(); }
  void clear() override { screen_.clear(); }
  void bell() override { texts_.bell(); }
  void show_answer(const LineEditor& editor) override { screen_.show_answer(editor); }
  void enter_answer(std::string_view answer) override {
    texts_.enter_answer(answer);
    screen_.enter_answer(answer);
  }
  void write_plain(std::string_view bytes) override { texts_.write_plain(bytes); }
  void flush() override {
    texts_.flush();
    screen_.flush();
  }
  void show_function_line(bool on) override { screen_.show_function_line(on); }
  bool failed() const override { return texts_.failed(); }

 private:
  StreamConsoleOutput& texts_;
  TerminalConsoleOutput& screen_;
};

// The keys of a terminal, through the keyboard handler; the run's requests are acted on at
// every turn of the wait.
class TerminalKeyInput final : public KeyInput {
 public:
  TerminalKeyInput(Keyboard& keyboard, run::RunChecks& checks)
      : keyboard_(keyboard), checks_(checks) {}

  Key next_key(const run::CallSite& where) override;
  void discard_waiting() override { keyboard_.discard_waiting(); }
  void wait_any_key() override;
  std::optional<Key> waiting_character() override { return keyboard_.take_waiting_character(); }
  void answer_begins() override { keyboard_.set_at_prompt(true); }
  void answer_ends() override { keyboard_.set_at_prompt(false); }

 private:
  Keyboard& keyboard_;
  run::RunChecks& checks_;
};

}  // namespace de103::console
