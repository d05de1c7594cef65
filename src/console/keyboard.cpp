/*
 * Splits terminal input into requests recorded in checks_ and keys put in queue_. A worker thread
 * loops in run(), decodes bytes or key records and hands each event to handle(), where paused_,
 * then any_key_, then at_prompt_ decide whether the key ends a pause, is queued or becomes a
 * request. The run's thread takes keys through the wait functions. mutex_ guards queue_, paused_
 * and any_key_, and changed_ tells waiters to look again.
 */
#include "console/keyboard.h"

#include <system_error>

#include "console/key_records.h"
#include "platform/worker_thread.h"

namespace de103::console {
namespace {

constexpr unsigned char CTRL_P = 16;
constexpr unsigned char CTRL_S = 19;

// The run key an event acts as: its own, or, away from a prompt, the one its key stands in for.
RunKey acting(const KeyEvent& event, bool at_prompt) {
  // A real run key acts in either state. Away from a prompt a typed byte 19 gives pause; at a
  // prompt it gives none, and handle() queues it as a key of the answer.
  if (event.run_key != RunKey::none || at_prompt) return event.run_key;
  const Key& key = event.key;
  if (key.action == KeyAction::break_run) return RunKey::break_request;
  if (key.action == KeyAction::type && key.byte == CTRL_S) return RunKey::pause;
  if (key.action == KeyAction::type && key.byte == CTRL_P) return RunKey::printer_copy;
  return RunKey::none;
}

unsigned request_of(RunKey key) {
  // Call it only with a run key other than none: whatever is not break or pause comes out as
  // PRINTER_COPY.
  return key == RunKey::break_request ? run::RunChecks::BREAK
         : key == RunKey::pause       ? run::RunChecks::PAUSE
                                      : run::RunChecks::PRINTER_COPY;
}

}  // namespace

Keyboard::Keyboard(platform::Terminal& terminal, run::RunChecks& checks)
    : terminal_(terminal), checks_(checks) {
  // A worker: the stop signals go to the run's own thread, whose waits they cut short.
  if (!platform::start_worker(thread_, [this] { run(); })) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "the keyboard's thread");
  }
}

Keyboard::~Keyboard() {
  stopping_.store(true);
  terminal_.wake_up();
  {
    // Changing paused_ under the lock keeps the notice below from falling between a waiter's test
    // of its condition and its sleep.
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
  thread_.join();
}

void Keyboard::run() {
  TerminalKeyDecoder decoder;
  while (!stopping_.load()) {
    const int timeout = decoder.in_sequence() ? TerminalKeyDecoder::ESCAPE_TIMEOUT_MS : -1;
    const platform::TerminalInput input = terminal_.read(timeout);
    if (stopping_.load()) break;
    std::optional<KeyEvent> event;
    switch (input.kind) {
      case platform::TerminalInput::Kind::byte:
        event = decoder.feed(input.byte);
        break;
      case platform::TerminalInput::Kind::key:
        event = key_of_record(input.key);
        break;
      case platform::TerminalInput::Kind::timed_out:
        event = decoder.time_out();
        break;
      case platform::TerminalInput::Kind::woken:
        break;
      case platform::TerminalInput::Kind::resized:
        request_redraw();
        break;
      case platform::TerminalInput::Kind::gone:
        gone_.store(true);
        changed_.notify_all();
        return;
    }
    if (event) handle(*event);
  }
}

void Keyboard::request_redraw() {
  {
    // Under the lock: a wait that has just found nothing to wake for is woken by the notice.
    std::lock_guard lock(mutex_);
    checks_.request(run::RunChecks::REDRAW);
  }
  changed_.notify_all();
}

void Keyboard::handle(const KeyEvent& event) {
  {
    std::lock_guard lock(mutex_);
    if (paused_) {
      // Any key resumes, and is used up by that; Ins, like the modifier keys, does not.
      if (event.key.action != KeyAction::insert || event.run_key != RunKey::none) paused_ = false;
    } else if (any_key_) {
      // Queued before acting() is asked, so during wait_any_key() even Ctrl+C or a run key arrives
      // as a plain key.
      queue_.push_back(event.key);
    } else if (const RunKey acts = acting(event, at_prompt_.load(std::memory_order_relaxed));
               acts != RunKey::none) {
      checks_.request(request_of(acts));
    } else {
      queue_.push_back(event.key);
    }
  }
  changed_.notify_all();
}

std::optional<Key> Keyboard::wait_key(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return !queue_.empty() || checks_.pending(); });
  // A waiting key is handed out even when a request is pending too; nullopt means that the time
  // ran out or a request woke the wait.
  if (queue_.empty()) return std::nullopt;
  const Key key = queue_.front();
  queue_.pop_front();
  return key;
}

std::optional<Key> Keyboard::take_waiting_character() {
  std::lock_guard lock(mutex_);
  // A key of another kind at the front stays there and ends the group, so the order of typing is
  // kept.
  if (queue_.empty() || queue_.front().action != KeyAction::type) return std::nullopt;
  const Key key = queue_.front();
  queue_.pop_front();
  return key;
}

void Keyboard::discard_waiting() {
  terminal_.discard_input();
  std::lock_guard lock(mutex_);
  queue_.clear();
}

void Keyboard::wait_for_resume() {
  std::unique_lock lock(mutex_);
  paused_ = true;
  for (;;) {
    // Nothing in this class notifies changed_ for a stop signal, so the wait is cut into slices of
    // STOP_LOOK to notice one.
    changed_.wait_for(lock, run::RunChecks::STOP_LOOK, [&] {
      return !paused_ || stopping_.load() ||
             checks_.requested(run::RunChecks::REDRAW | run::RunChecks::SIGNALLED);
    });
    // Left true, paused_ would make handle() swallow the next key as the one that resumes.
    if (checks_.requested(run::RunChecks::SIGNALLED)) paused_ = false;
    if (!paused_ || stopping_.load()) return;
    if (!checks_.requested(run::RunChecks::REDRAW)) continue;
    // The run stands still, but the screen follows the window.
    lock.unlock();
    checks_.redraw_if_requested();
    lock.lock();
  }
}

void Keyboard::wait_any_key() {
  std::unique_lock lock(mutex_);
  // Set under the same lock as the drop below, so handle() cannot record another of these requests
  // while the wait lasts.
  any_key_ = true;
  // Recorded while the run was ending: nothing acts on them any more.
  checks_.drop(run::RunChecks::BREAK | run::RunChecks::PAUSE | run::RunChecks::PRINTER_COPY);
  for (;;) {
    changed_.wait_for(lock, run::RunChecks::STOP_LOOK, [&] {
      return !queue_.empty() || gone_.load() || stopping_.load() ||
             checks_.requested(run::RunChecks::REDRAW | run::RunChecks::SIGNALLED);
    });
    if (!queue_.empty()) {
      queue_.pop_front();
      break;
    }
    if (gone_.load() || stopping_.load() || checks_.requested(run::RunChecks::SIGNALLED)) break;
    if (!checks_.requested(run::RunChecks::REDRAW)) continue;
    // Drawn without the lock, so that the keyboard's thread can go on recording keys; the loop
    // then tests everything again.
    lock.unlock();
    checks_.redraw_if_requested();
    lock.lock();
  }
  any_key_ = false;
}

}  // namespace de103::console
