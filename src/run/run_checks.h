#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "platform/stop_signals.h"

namespace de103::run {

// The requests that the keys acting during the whole run leave for the run: recorded at any
// moment by the keyboard handler, acted on only at a check, which the reader and the writer make
// before each of their operations (every field read, every text written), so that no single
// file operation is ever cut in two. A check costs one relaxed atomic load.
class RunChecks final : public platform::StopRequests {
 public:
  static constexpr unsigned BREAK = 1;
  static constexpr unsigned PAUSE = 2;
  static constexpr unsigned PRINTER_COPY = 4;
  static constexpr unsigned SIGNALLED = 8;
  static constexpr unsigned REDRAW = 16;  // the terminal's window changed its size

  // How often a wait that a stop signal cannot cut short (for another thread, or a key that may
  // never come) looks whether one has come: a signal handler cannot notify a waiting thread.
  static constexpr std::chrono::milliseconds STOP_LOOK{20};

  // What the requests do when acted on; each is called on the run's own thread.
  struct Actions {
    std::function<void()> pause;         // waits until a key resumes the run
    std::function<void()> printer_copy;  // switches the printer copy
    // Draws the screen again for the window it has now; it may be left out.
    std::function<void()> redraw = {};
  };

  RunChecks() = default;
  explicit RunChecks(Actions actions) : actions_(std::move(actions)) {}
  // For actions on objects that take the checks when they are made: given once they are, on the
  // run's own thread and before its first check.
  void set_actions(Actions actions) { actions_ = std::move(actions); }

  // From any thread.
  void request(unsigned requests) { pending_.fetch_or(requests, std::memory_order_relaxed); }
  // From a signal handler: the run ends at its next check, as the signal says.
  void request_signal(int signal_number) override {
    signal_number_.store(signal_number, std::memory_order_relaxed);
    request(SIGNALLED);
  }

  // Forgets requests that nothing will act on.
  void drop(unsigned requests) { pending_.fetch_and(~requests, std::memory_order_relaxed); }

  bool pending() const { return pending_.load(std::memory_order_relaxed) != 0; }
  // Whether a stop signal has come in this run, acted on already or not: the run is ending, and
  // what blocks (a write that a signal interrupted, a wait for a blocked thread) gives up.
  bool stop_requested() const { return signal_number_.load(std::memory_order_relaxed) != 0; }
  bool requested(unsigned request) const {
    return (pending_.load(std::memory_order_relaxed) & request) != 0;
  }
  // Acts on a redraw request alone, for the waits that must not act on the others.
  void redraw_if_requested();

  void check() {
    if (pending_.load(std::memory_order_relaxed) != 0) [[unlikely]]
      act();
  }
  // Acts on a stop signal alone, leaving the other requests for the next check: for a host call
  // that a signal interrupted, or a wait for another thread, inside a single operation.
  void check_stop() {
    if (pending_.load(std::memory_order_relaxed) & SIGNALLED) [[unlikely]]
      act_on_stop();
  }

 private:
  void act();
  [[noreturn]] void act_on_stop();

  std::atomic<unsigned> pending_{0};
  std::atomic<int> signal_number_{0};
  static_assert(std::atomic<unsigned>::is_always_lock_free, "signal handlers set requests");
  Actions actions_;
};

}  // namespace de103::run
