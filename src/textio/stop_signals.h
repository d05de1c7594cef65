#pragma once

#include <csignal>

#include "textio/run_checks.h"

namespace de103::textio {

// For the length of its life, SIGINT, SIGTERM, SIGHUP and SIGQUIT end the run at its next check
// (the open files closed with what was written, the terminal given back) and then the process,
// as the signal says. The same signal once more while the first waits ends the process at once.
class StopSignals {
 public:
  explicit StopSignals(RunChecks& checks);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Ends the process by the signal, with its default action.
  [[noreturn]] static void end_process(int signal_number);

 private:
  struct sigaction previous_[4] = {};
};

}  // namespace de103::textio
