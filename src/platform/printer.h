#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace de103::platform {

// The standard printer: the system's spooler, fed as one job that starts with the first bytes and
// is handed in when it ends: through `lp` on POSIX hosts, as a RAW job on the default printer on
// Windows.
class Printer {
 public:
  enum class Status {
    ok,
    not_ready,  // no spooler or no printer, or the spooler refused the job
    fault,      // the spooler stopped taking bytes
    failed,     // anything else
  };

  Printer();
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  Status write(std::string_view bytes);
  // Hands the job in and waits for the spooler to take it.
  Status finish();
  // Called when a signal interrupts a write that waits for the spooler, or the wait for it,
  // before it is made again; it may throw to end the waiting.
  void set_on_interrupt(std::function<void()> on_interrupt) {
    on_interrupt_ = std::move(on_interrupt);
  }

 private:
  struct Job;  // the host's print job under way

  // Hands the job in; without `acting`, a signal ends the wait for the spooler.
  Status finish_job(bool acting);

  std::function<void()> on_interrupt_;
  std::unique_ptr<Job> job_;
};

}  // namespace de103::platform
