#include "platform/worker_thread.h"

#include <chrono>

namespace de103::platform {
namespace {

constexpr auto WAKE_INTERVAL = std::chrono::milliseconds(5);

}  // namespace

void join_workers(std::span<std::thread> threads, const std::function<bool()>& all_ended) {
  while (!all_ended()) {
    // A thread that has ended but is not joined yet may still be woken.
    for (std::thread& thread : threads) wake_worker(thread);
    std::this_thread::sleep_for(WAKE_INTERVAL);
  }
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace de103::platform
