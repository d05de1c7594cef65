#include "platform/worker_thread.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

namespace de103::platform {

bool start_worker(std::thread& thread, std::function<void()> work) {
  // A new thread starts with its creator's signal mask: all blocked while it is made.
  sigset_t all, before;
  sigfillset(&all);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&all, fault);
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

}  // namespace de103::platform
