/*
 * Turns stop signals into requests on the run's checks while a StopSignals lives, then puts the
 * former handlers back. The handler finds the checks through an atomic pointer and remembers the
 * last signal number, so that a repeat ends the process.
 */
#include "textio/stop_signals.h"

#include <atomic>
#include <cstdlib>

#include "platform/terminal.h"

namespace de103::textio {
namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A handler cannot reach an object: the run's checks stand here while a StopSignals lives.
std::atomic<RunChecks*> signal_checks{nullptr};
volatile std::sig_atomic_t signal_waiting = 0;

void on_stop_signal(int signal_number) {
  RunChecks* checks = signal_checks.load();
  if (checks == nullptr || signal_waiting == signal_number) {
    platform::restore_terminal_now();
    std::signal(signal_number, SIG_DFL);
    // The signal is blocked while its handler runs, so this one takes effect on return.
    std::raise(signal_number);
    return;
  }
  signal_waiting = signal_number;
  checks->request_signal(signal_number);
}

}  // namespace

StopSignals::StopSignals(RunChecks& checks) {
  signal_waiting = 0;
  // Set before the handlers go in and cleared after they are out, so they find the checks
  // throughout.
  signal_checks.store(&checks);
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 4; ++i) ::sigaction(STOP_SIGNALS[i], &action, &previous_[i]);
}

StopSignals::~StopSignals() {
  for (int i = 0; i < 4; ++i) ::sigaction(STOP_SIGNALS[i], &previous_[i], nullptr);
  signal_checks.store(nullptr);
}

void StopSignals::end_process(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  std::_Exit(128 + signal_number);
}

}  // namespace de103::textio
