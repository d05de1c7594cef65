#include "platform/worker_thread.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace de103::platform {
namespace {

// A worker told to stop mostly ends within microseconds, once it sees that it must: it is
// looked at again soon at first, then less and less often, up to every WAKE_INTERVAL. (A first
// look only after WAKE_INTERVAL would add that much to every run that stops a worker.)
constexpr auto FIRST_LOOK = std::chrono::microseconds(20);
constexpr auto WAKE_INTERVAL = std::chrono::microseconds(5000);

}  // namespace

void join_workers(std::span<WorkerThread> threads, const std::function<bool()>& all_ended) {
  for (auto wait = FIRST_LOOK; !all_ended(); wait = std::min(2 * wait, WAKE_INTERVAL)) {
    // A thread that has ended but is not joined yet may still be woken.
    for (WorkerThread& thread : threads) wake_worker(thread);
    std::this_thread::sleep_for(wait);
  }
  for (WorkerThread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace de103::platform
