#include "platform/worker_thread.h"

#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <system_error>

namespace de103::platform {

namespace {

constexpr int WAKE_SIGNAL = SIGURG;
// A worker keeps its large tables off the stack. A small stack each leaves the address space to
// the run's own reader, which a limit on it (ulimit -v) would otherwise give to the workers'
// stacks: the host's default is 8 MiB each.
constexpr std::size_t WORKER_STACK_BYTES = std::size_t{512} << 10;

// Makes the threads started from now on, which are all workers, take WORKER_STACK_BYTES of stack
// at most; false where the host keeps its default.
bool use_small_stacks() {
  pthread_attr_t attributes;
  if (::pthread_getattr_default_np(&attributes) != 0) return false;
  std::size_t size = 0;
  bool small = ::pthread_attr_getstacksize(&attributes, &size) == 0 && size <= WORKER_STACK_BYTES;
  if (!small && ::pthread_attr_setstacksize(&attributes, WORKER_STACK_BYTES) == 0) {
    small = ::pthread_setattr_default_np(&attributes) == 0;
  }
  ::pthread_attr_destroy(&attributes);
  return small;
}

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
  static const bool small_stacks = use_small_stacks();
  (void)small_stacks;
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

}  // namespace de103::platform
