#pragma once

#include <functional>
#include <string_view>

namespace de103::platform {

// The standard printer: the system's spooler, fed through `lp` as one job that starts with the
// first bytes and is handed in when it ends.
class Printer {
 public:
  enum class Status {
    ok,
    not_ready,  // no `lp`, or the spooler refused the job
    fault,      // the spooler stopped taking bytes
    failed,     // anything else
  };

  Printer() = default;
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
  Status start();
  // Hands the job in; without `acting`, a signal ends the wait for the spooler.
  Status finish_job(bool acting);
  bool refused(bool acting);

  std::function<void()> on_interrupt_;
  int child_ = -1;  // the spooler's process
  int pipe_ = -1;
};

}  // namespace de103::platform
