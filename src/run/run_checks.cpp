/*
 * Turns the recorded requests into actions or exceptions on the thread that makes the check.
 */
#include "run/run_checks.h"

#include "run/run_error.h"

namespace de103::run {

void RunChecks::act() {
  // Taking all bits at once leaves a request that arrives during the actions for the next check.
  const unsigned requests = pending_.exchange(0, std::memory_order_acquire);
  if (requests & SIGNALLED) throw RunSignal(signal_number_.load(std::memory_order_relaxed));
  if (requests & REDRAW && actions_.redraw) actions_.redraw();
  if (requests & PRINTER_COPY && actions_.printer_copy) actions_.printer_copy();
  if (requests & PAUSE && actions_.pause) {
    actions_.pause();
    // A stop signal ends the pause, and the run right here.
    check_stop();
  }
  // Break comes last because it throws: the other requests taken with it would be lost.
  if (requests & BREAK) break_run();
}

void RunChecks::redraw_if_requested() {
  if ((pending_.fetch_and(~REDRAW, std::memory_order_acquire) & REDRAW) != 0 && actions_.redraw) {
    actions_.redraw();
  }
}

void RunChecks::act_on_stop() {
  pending_.fetch_and(~SIGNALLED, std::memory_order_acquire);
  throw RunSignal(signal_number_.load(std::memory_order_relaxed));
}

}  // namespace de103::run
