#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

namespace de103::platform {

// The stack of a worker's thread on POSIX hosts. A worker keeps its large tables off the stack:
// a small stack each leaves the address space to the run's own reader, which a limit on it
// (ulimit -v) would otherwise give to the workers' stacks (the host's default is 8 MiB each).
inline constexpr std::size_t WORKER_STACK_BYTES = std::size_t{512} << 10;

// A worker's thread, started by start_worker. Joining it gives back all that the thread held,
// its stack included, so that a thread that has ended leaves no memory taken behind it; a
// worker still running when this goes is joined first.
class WorkerThread {
 public:
  WorkerThread();
  ~WorkerThread();
  WorkerThread(WorkerThread&& other) noexcept;
  WorkerThread& operator=(WorkerThread&& other) noexcept;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Whether a thread was started and is not joined yet.
  bool joinable() const { return running_ != nullptr; }
  // Waits until the thread's work has returned, and gives back what the thread held.
  void join();

  // The host's own part: the thread and its memory.
  struct Running;

 private:
  friend bool start_worker(WorkerThread& thread, std::function<void()> work);
  friend void wake_worker(WorkerThread& thread);
  std::unique_ptr<Running> running_;
};

// Starts `work` on a thread of its own, put in `thread` (which must not be joinable), that
// takes no asynchronous signal: those go to the run's own thread, whose waits they are meant to
// cut short. False when the host has no thread, or no memory for one, to give.
// On POSIX hosts the one signal a worker takes, SIGURG, does nothing but cut a host call that
// blocks short with EINTR; on Windows a blocked call is cancelled instead.
bool start_worker(WorkerThread& thread, std::function<void()> work);

// Wakes a worker once, so that a host call it is blocked in comes back, refused as interrupted.
void wake_worker(WorkerThread& thread);

// Joins workers that have been told to stop, once `all_ended` tells that their work has
// returned; until then each is woken every few milliseconds, so that one blocked in a host call
// (a read of a slow or remote file system) comes back to see that it must stop.
void join_workers(std::span<WorkerThread> threads, const std::function<bool()>& all_ended);

}  // namespace de103::platform
