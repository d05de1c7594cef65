#include "platform/worker_thread.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <new>
#include <utility>

namespace de103::platform {

namespace {

constexpr int WAKE_SIGNAL = SIGURG;
// A worker keeps its large tables off the stack. A small stack each leaves the address space to
// the run's own reader, which a limit on it (ulimit -v) would otherwise give to the workers'
// stacks: the host's default is 8 MiB each.
constexpr std::size_t WORKER_STACK_BYTES = std::size_t{512} << 10;

void on_wake_signal(int) {}

std::size_t page_bytes() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

}  // namespace

// The thread runs on a stack of the program's own, mapped here with a guard page below it and
// unmapped at the join: a stack that the threads library made itself would be kept for a thread
// to come, and go on taking address space after the thread has ended.
struct WorkerThread::Running {
  explicit Running(std::function<void()> to_do) : work(std::move(to_do)) {}
  ~Running() {
    if (mapping != MAP_FAILED) ::munmap(mapping, mapped_bytes);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  std::function<void()> work;
  void* mapping = MAP_FAILED;
  std::size_t mapped_bytes = 0;
  pthread_t id{};
};

namespace {

extern "C" void* run_worker(void* running) {
  static_cast<WorkerThread::Running*>(running)->work();
  return nullptr;
}

// Maps the stack of `running` and starts its thread there; false when the host refuses either.
bool start_on_own_stack(WorkerThread::Running& running) {
  const std::size_t guard = page_bytes();
  running.mapped_bytes = guard + WORKER_STACK_BYTES;
  running.mapping = ::mmap(nullptr, running.mapped_bytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (running.mapping == MAP_FAILED) return false;
  // Stacks grow downwards: an overflow meets the guard page, not another mapping.
  if (::mprotect(running.mapping, guard, PROT_NONE) != 0) return false;
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  bool started = ::pthread_attr_setstack(&attributes, static_cast<char*>(running.mapping) + guard,
                                         WORKER_STACK_BYTES) == 0 &&
                 ::pthread_create(&running.id, &attributes, run_worker, &running) == 0;
  ::pthread_attr_destroy(&attributes);
  return started;
}

}  // namespace

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() {
  if (joinable()) join();
}

WorkerThread::WorkerThread(WorkerThread&& other) noexcept = default;

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (this != &other) {
    if (joinable()) join();
    running_ = std::move(other.running_);
  }
  return *this;
}

void WorkerThread::join() {
  ::pthread_join(running_->id, nullptr);
  running_.reset();
}

bool start_worker(WorkerThread& thread, std::function<void()> work) {
  // Without SA_RESTART: a host call that the wake signal cuts short returns EINTR.
  static const bool wake_handled = [] {
    struct sigaction action {};
    action.sa_handler = on_wake_signal;
    sigemptyset(&action.sa_mask);
    return ::sigaction(WAKE_SIGNAL, &action, nullptr) == 0;
  }();
  (void)wake_handled;
  std::unique_ptr<WorkerThread::Running> running(new (std::nothrow)
                                                     WorkerThread::Running(std::move(work)));
  if (!running) return false;
  // A new thread starts with its creator's signal mask: all blocked while it is made.
  sigset_t all, before;
  sigfillset(&all);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, WAKE_SIGNAL}) {
    sigdelset(&all, fault);
  }
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const bool started = start_on_own_stack(*running);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!started) return false;
  thread.running_ = std::move(running);
  return true;
}

void wake_worker(WorkerThread& thread) {
  if (thread.joinable()) ::pthread_kill(thread.running_->id, WAKE_SIGNAL);
}

}  // namespace de103::platform
