#pragma once

#include "console/console.h"
#include "platform/printer.h"

namespace de103::console {

// The printer copy, switched by Ctrl+PrtSc: while it is on, every text, prompt and line end of
// the console, and each answer once Enter is pressed, goes to the printer as well, a line end
// as CR LF. Failure reports are not copied.
class PrinterCopyOutput final : public ConsoleOutput {
 public:
  PrinterCopyOutput(ConsoleOutput& inner, platform::Printer& printer)
      : inner_(inner), printer_(printer) {}

  // Switches the copy; switching it off hands the job in.
  void switch_copy();

  int width() const override { return inner_.width(); }
  int column() const override { return inner_.column(); }
  void write(std::string_view text) override;
  void line_end() override;
  void clear() override { inner_.clear(); }
  void bell() override { inner_.bell(); }
  void show_answer(const LineEditor& editor) override { inner_.show_answer(editor); }
  void enter_answer(std::string_view answer) override;
  void write_plain(std::string_view bytes) override { inner_.write_plain(bytes); }
  void flush() override { inner_.flush(); }
  void show_function_line(bool on) override { inner_.show_function_line(on); }
  bool failed() const override { return inner_.failed(); }

 private:
  void copy(std::string_view bytes, const run::CallSite& where = run::CallSite::current());
  static void check(platform::Printer::Status status, const run::CallSite& where);

  ConsoleOutput& inner_;
  platform::Printer& printer_;
  bool on_ = false;
};

}  // namespace de103::console
