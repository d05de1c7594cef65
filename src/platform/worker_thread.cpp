#include "platform/worker_thread.h"

#include <pthread.h>
#include <signal.h>

namespace de103::platform {

std::thread start_worker(std::function<void()> work) {
  // A new thread starts with its creator's signal mask: all blocked while it is made.
  sigset_t all, before;
  sigfillset(&all);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&all, fault);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  struct RestoreMask {
    const sigset_t& mask;
    ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{before};
  return std::thread(std::move(work));
}

}  // namespace de103::platform
