#include "platform/worker_thread.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <system_error>

namespace de103::platform {

namespace {

constexpr int WAKE_SIGNAL = SIGURG;
constexpr auto WAKE_INTERVAL = std::chrono::milliseconds(5);

void on_wake_signal(int) {}

}  // namespace

bool start_worker(std::thread& thread, std::function<void()> work) {
  // Without SA_RESTART: a host call that the wake signal cuts short returns EINTR.
  static const bool wake_handled = [] {
    struct sigaction action {};
    action.sa_handler = on_wake_signal;
    sigemptyset(&action.sa_mask);
    return ::sigaction(WAKE_SIGNAL, &action, nullptr) == 0;
  }();
  (void)wake_handled;
  // A new thread starts with its creator's signal mask: all blocked while it is made.
  sigset_t all, before;
  sigfillset(&all);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, WAKE_SIGNAL}) {
    sigdelset(&all, fault);
  }
  pthread_sigmask(SIG_SETMASK, &all, &before);
  struct RestoreMask {
    const sigset_t& mask;
    ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{before};
  try {
    thread = std::thread(std::move(work));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void wake_worker(std::thread& thread) {
  if (thread.joinable()) ::pthread_kill(thread.native_handle(), WAKE_SIGNAL);
}

void join_workers(std::span<std::thread> threads, const std::function<bool()>& all_ended) {
  while (!all_ended()) {
    // A thread that has ended but is not joined yet may still be sent a signal.
    for (std::thread& thread : threads) wake_worker(thread);
    std::this_thread::sleep_for(WAKE_INTERVAL);
  }
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace de103::platform
