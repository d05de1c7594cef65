/*
 * Turns stop signals into requests to a StopRequests object while a StopSignals lives, and puts
 * the earlier signal actions back when it goes. The state is global because the handler needs it,
 * so two such objects must not overlap.
 */
#include "platform/stop_signals.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/terminal.h"

namespace de103::platform {
namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int STOP_SIGNAL_COUNT = sizeof STOP_SIGNALS / sizeof STOP_SIGNALS[0];

// A handler cannot reach an object: the receiver stands here while a StopSignals lives, and
// the actions it replaced beside it.
std::atomic<StopRequests*> signal_requests{nullptr};
volatile std::sig_atomic_t signal_waiting = 0;
struct sigaction previous_actions[STOP_SIGNAL_COUNT] = {};

void on_stop_signal(int signal_number) {
  StopRequests* requests = signal_requests.load();
  // The same signal twice running, say SIGINT and SIGINT, ends the process at once; SIGINT and
  // then SIGTERM makes two requests.
  if (requests == nullptr || signal_waiting == signal_number) {
    restore_terminal_now();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  signal_waiting = signal_number;
  requests->request_signal(signal_number);
}

}  // namespace

StopSignals::StopSignals(StopRequests& requests) {
  signal_waiting = 0;
  // Set before the handlers are installed, as a signal that finds no receiver ends the process.
  signal_requests.store(&requests);
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < STOP_SIGNAL_COUNT; ++i) {
    ::sigaction(STOP_SIGNALS[i], &action, &previous_actions[i]);
  }
}

StopSignals::~StopSignals() {
  for (int i = 0; i < STOP_SIGNAL_COUNT; ++i) {
    ::sigaction(STOP_SIGNALS[i], &previous_actions[i], nullptr);
  }
  signal_requests.store(nullptr);
}

int StopSignals::closed_pipe_signal() {
  return SIGPIPE;
}

void StopSignals::end_process(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  // Reached when the raise did not end the process, for instance with the signal blocked; SIGINT
  // then gives status 130.
  std::_Exit(128 + signal_number);
}

}  // namespace de103::platform
