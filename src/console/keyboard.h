#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "console/console_keys.h"
#include "console/terminal_keys.h"
#include "platform/terminal.h"
#include "platform/worker_thread.h"
#include "run/run_checks.h"

namespace de103::console {

// The keyboard handler: a thread that reads the terminal for the whole run. It takes the keys
// that act during the whole run for itself and records them as requests; while the conversion
// works, Ctrl+C, Ctrl+S and Ctrl+P stand for Ctrl+Break, Pause and Ctrl+PrtSc, which terminals
// do not send. Every other key waits in a queue for the next prompt (type-ahead). A change of
// the window's size is recorded as a request to draw the screen again.
class Keyboard {
 public:
  Keyboard(platform::Terminal& terminal, run::RunChecks& checks);
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // While an answer is typed, Ctrl+C, Ctrl+S and Ctrl+P are keys of the answer.
  void set_at_prompt(bool at_prompt) { at_prompt_.store(at_prompt, std::memory_order_relaxed); }

  // A waiting key, after waiting up to `timeout` for one; a request wakes the wait early.
  std::optional<Key> wait_key(std::chrono::milliseconds timeout);
  // A typed character that is waiting already, for the groups of waiting characters.
  std::optional<Key> take_waiting_character();
  void discard_waiting();
  // The pause: returns when a key is pressed; that key is consumed. The screen is drawn again
  // meanwhile when the window changes its size. A stop signal ends the pause too, for the run
  // to end at its check as the signal says.
  void wait_for_resume();
  // The wait for one key press at the end of a run: every key counts, Ctrl+C, Ctrl+S, Ctrl+P
  // and the run keys too, since nothing is left to act on their requests (those still waiting
  // are dropped). Returns at a key, which is consumed, when the terminal has gone, or at a stop
  // signal, which is left for the caller.
  void wait_any_key();
  // The terminal has gone (hung up): no key will come any more.
  bool gone() const { return gone_.load(); }

 private:
  void run();
  void handle(const KeyEvent& event);
  void request_redraw();

  platform::Terminal& terminal_;
  run::RunChecks& checks_;
  std::atomic<bool> at_prompt_{false};
  bool any_key_ = false;  // in wait_any_key
  std::atomic<bool> stopping_{false};
  std::atomic<bool> gone_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Key> queue_;
  bool paused_ = false;
  platform::WorkerThread thread_;
};

}  // namespace de103::console
