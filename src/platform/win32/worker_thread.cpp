#include "platform/worker_thread.h"

#include <pthread.h>
#include <windows.h>

#include <system_error>

namespace de103::platform {
namespace {

// The worker's own Win32 handle, behind the thread's POSIX-model handle.
HANDLE win32_handle(std::thread& thread) { return ::pthread_gethandle(thread.native_handle()); }

}  // namespace

// Control events come on a thread of the system's, not on a worker: nothing to block here.
bool start_worker(std::thread& thread, std::function<void()> work) {
  try {
    thread = std::thread(std::move(work));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// A host call that blocks on the worker (a read of a slow device) is cancelled: it fails with
// ERROR_OPERATION_ABORTED, which the file system reports as interrupted.
void wake_worker(std::thread& thread) {
  if (thread.joinable()) ::CancelSynchronousIo(win32_handle(thread));
}


}  // namespace de103::platform
