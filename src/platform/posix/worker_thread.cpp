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

void on_wake_signal(int) {}

std::size_t page_bytes() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

}  // namespace

// The thread runs on a stack of the program's own, mapped here with a guard page below it and
// unmapped at the join: a stack that the threads library made itself would be kept for a thread
// to come, and go on taking address space after the thread has ended. What the thread needs
// besides lies on the mapping's last page, so that starting a thread takes nothing from the heap.
struct WorkerThread::Running {
  Running(std::function<void()> to_do, void* at, std::size_t bytes)
      : work(std::move(to_do)), mapping(at), mapped_bytes(bytes) {}
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  // Its memory is the mapping's, which join() unmaps once this is destroyed.
  static void operator delete(void*) noexcept {}

  std::function<void()> work;
  void* const mapping;
  const std::size_t mapped_bytes;
  pthread_t id{};
};

namespace {

extern "C" void* run_worker(void* running) {
  static_cast<WorkerThread::Running*>(running)->work();
  return nullptr;
}

// Destroys `running` and unmaps the mapping it lies in.
void unmap(WorkerThread::Running* running) {
  void* const mapping = running->mapping;
  const std::size_t bytes = running->mapped_bytes;
  running->~Running();
  ::munmap(mapping, bytes);
}

// Maps a stack and starts `work` on it; nullptr when the host refuses either.
WorkerThread::Running* start_on_own_stack(std::function<void()>& work) {
  const std::size_t page = page_bytes();
  const std::size_t bytes = page + WORKER_STACK_BYTES;
  void* const mapping = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  // Stacks grow downwards: an overflow meets the guard page, not another mapping.
  if (::mprotect(mapping, page, PROT_NONE) != 0) {
    ::munmap(mapping, bytes);
    return nullptr;
  }
  char* const stack = static_cast<char*>(mapping) + page;
  const std::size_t stack_bytes = WORKER_STACK_BYTES - page;
  static_assert(sizeof(WorkerThread::Running) <= 4096);
  auto* const running =
      new (stack + stack_bytes) WorkerThread::Running(std::move(work), mapping, bytes);
  pthread_attr_t attributes;
  bool started = ::pthread_attr_init(&attributes) == 0;
  if (started) {
    started = ::pthread_attr_setstack(&attributes, stack, stack_bytes) == 0 &&
              ::pthread_create(&running->id, &attributes, run_worker, running) == 0;
    ::pthread_attr_destroy(&attributes);
  }
  if (!started) {
    unmap(running);
    return nullptr;
  }
  return running;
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
  unmap(running_.release());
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
  // A new thread starts with its creator's signal mask: all blocked while it is made.
  sigset_t all, before;
  sigfillset(&all);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, WAKE_SIGNAL}) {
    sigdelset(&all, fault);
  }
  pthread_sigmask(SIG_SETMASK, &all, &before);
  WorkerThread::Running* const running = start_on_own_stack(work);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (running == nullptr) return false;
  thread.running_.reset(running);
  return true;
}

void wake_worker(WorkerThread& thread) {
  if (thread.joinable()) ::pthread_kill(thread.running_->id, WAKE_SIGNAL);
}

}  // namespace de103::platform
