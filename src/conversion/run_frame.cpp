#include "conversion/run_frame.h"

#include <chrono>
#include <new>
#include <thread>

namespace de103::conversion {
namespace {

// Lets a key that is still being released reach the queue before it is emptied.
constexpr auto KEY_WAIT_PAUSE = std::chrono::milliseconds(250);

}  // namespace

std::string RunFrame::report_line(const run::RunError& error) {
  std::string program(REPORT_PROGRAM_NAME);
  program.resize(8, ' ');
  std::string line(error.message());
  line += " in line No line number in module ";
  line += program;
  line += " at address ";
  line += error.place().text();
  return line;
}

void RunFrame::report(const run::RunError& error) {
  if (console_ == nullptr) {
    tell_(error);
    return;
  }
  // The report is out before any file is closed: a writer's waiting bytes reach its file after
  // the failure has been shown.
  console_->output().write_plain("\r\n" + report_line(error) + "\r\n");
  console_->output().flush();
}

bool RunFrame::close_all() {
  bool closed_cleanly = true;
  for (datafile::OpenChannel* owner : channels_.owners()) {
    try {
      owner->close(run::CallSite::current());
    } catch (const run::RunError& error) {
      report(error);
      closed_cleanly = false;
    }
  }
  return closed_cleanly;
}

void RunFrame::finish_screen() {
  if (console_ == nullptr) return;
  if (console_->function_line()) console_->output().show_function_line(false);
  console_->output().flush();
}

void RunFrame::wait_for_key() {
  if (!wait_for_key_) return;
  console::ConsoleOutput& output = console_->output();
  output.write_plain("\r\nHit any key to return to system");
  output.flush();
  std::this_thread::sleep_for(KEY_WAIT_PAUSE);
  console_->input().discard_waiting();
  console_->input().wait_any_key();
  console_->input().discard_waiting();
  output.write_plain("\r\n");
}

int RunFrame::execute(const std::function<void()>& body) {
  int exit_code = EXIT_NORMAL;
  try {
    try {
      body();
      if (!close_all()) exit_code = EXIT_FAILURE_REPORTED;
    } catch (const run::RunError& error) {
      report(error);
      close_all();
      wait_for_key();
      exit_code = EXIT_FAILURE_REPORTED;
    } catch (const std::bad_alloc&) {
      // An allocation of the standard library that no operation of the run turned into its
      // failure: the run has no memory left.
      report(run::RunError(run::OUT_OF_MEMORY, run::FailurePlace::of(run::CallSite::current())));
      close_all();
      wait_for_key();
      exit_code = EXIT_FAILURE_REPORTED;
    } catch (const run::RunBreak&) {
      if (console_ != nullptr) {
        console_->input().discard_waiting();
        console_->output().write_plain("*Break*");
        console_->output().flush();
      }
      if (!close_all()) exit_code = EXIT_FAILURE_REPORTED;
      wait_for_key();
    }
  } catch (const run::RunSignal&) {
    // No report and no key wait: the files are closed with what was written, and the signal
    // goes on to end the process. The signal may also have come while a failure or a break was
    // being ended (its report, its key wait): whatever is still open is closed here.
    close_all();
    finish_screen();
    throw;
  }
  finish_screen();
  if (console_ != nullptr && console_->output().failed()) exit_code = EXIT_FAILURE_REPORTED;
  return exit_code;
}

}  // namespace de103::conversion
