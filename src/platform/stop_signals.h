#pragma once

namespace de103::platform {

// What the stop signals are told to while a StopSignals lives. Called from a signal handler:
// it may only do what a handler may, such as storing to a lock-free atomic.
class StopRequests {
 public:
  virtual void request_signal(int signal_number) = 0;

 protected:
  ~StopRequests() = default;
};

// For the length of its life, SIGINT, SIGTERM, SIGHUP and SIGQUIT are told to `requests`, which
// ends the run at its next check (the open files closed with what was written, the terminal
// given back) and then the process, as the signal says. The same signal once more while the
// first waits ends the process at once. One lives at a time.
class StopSignals {
 public:
  explicit StopSignals(StopRequests& requests);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Ends the process by the signal, with its default action.
  [[noreturn]] static void end_process(int signal_number);

  // The signal that ends a process whose output is a pipe that nobody reads any more: SIGPIPE,
  // which the process otherwise ignores, so that such a write is refused instead. A host
  // without SIGPIPE has a number of its own for it, which end_process knows.
  static int closed_pipe_signal();
};

}  // namespace de103::platform
