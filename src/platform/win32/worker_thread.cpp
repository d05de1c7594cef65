#include "platform/worker_thread.h"

#include <pthread.h>
#include <windows.h>

#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace de103::platform {

// The system gives a thread's stack back as the thread ends.
struct WorkerThread::Running {
  std::thread thread;
};

namespace {

// The worker's own Win32 handle, behind the thread's POSIX-model handle.
HANDLE win32_handle(std::thread& thread) { return ::pthread_gethandle(thread.native_handle()); }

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
  running_->thread.join();
  running_.reset();
}

// Control events come on a thread of the system's, not on a worker: nothing to block here.
bool start_worker(WorkerThread& thread, std::function<void()> work) {
  std::unique_ptr<WorkerThread::Running> running(new (std::nothrow) WorkerThread::Running);
  if (!running) return false;
  try {
    running->thread = std::thread(std::move(work));
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  thread.running_ = std::move(running);
  return true;
}

// A host call that blocks on the worker (a read of a slow device) is cancelled: it fails with
// ERROR_OPERATION_ABORTED, which the file system reports as interrupted.
void wake_worker(WorkerThread& thread) {
  if (thread.joinable()) ::CancelSynchronousIo(win32_handle(thread.running_->thread));
}


}  // namespace de103::platform
