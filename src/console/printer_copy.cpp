/*
 * Wraps another console output: a copied call goes to inner_ first and then, while on_ is set, its
 * bytes go to the printer through copy(), where check() turns a bad status into a run error.
 */
#include "console/printer_copy.h"

#include <string>

#include "run/run_error.h"

namespace de103::console {

void PrinterCopyOutput::check(platform::Printer::Status status, const run::CallSite& where) {
  switch (status) {
    case platform::Printer::Status::ok: return;
    // The failing cases have no break: they rely on fail_run() not returning.
    case platform::Printer::Status::not_ready: run::fail_run(run::DEVICE_TIMEOUT, where);
    case platform::Printer::Status::fault: run::fail_run(run::DEVICE_FAULT, where);
    case platform::Printer::Status::failed: run::fail_run(run::DEVICE_IO_ERROR, where);
  }
}

void PrinterCopyOutput::switch_copy() {
  on_ = !on_;
  // on_ is already false here, so a failing finish() leaves the copy off.
  if (!on_) check(printer_.finish(), run::CallSite::current());
}

void PrinterCopyOutput::copy(std::string_view bytes, const run::CallSite& where) {
  if (on_) check(printer_.write(bytes), where);
}

void PrinterCopyOutput::write(std::string_view text) {
  inner_.write(text);
  if (!on_) return;
  std::string copied;
  copied.reserve(text.size());
  for (const char c : text) {
    // CR and LF each make a line end, as in ScreenModel::write(), so "\r\n" in a text prints two.
    if (c == '\r' || c == '\n') {
      copied += "\r\n";
    } else {
      copied += c;
    }
  }
  copy(copied);
}

void PrinterCopyOutput::line_end() {
  inner_.line_end();
  copy("\r\n");
}

void PrinterCopyOutput::enter_answer(std::string_view answer) {
  inner_.enter_answer(answer);
  copy(std::string(answer) + "\r\n");
}

}  // namespace de103::console
