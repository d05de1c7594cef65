// Workers' threads give back their stacks when they are joined: the address space that a pass's
// threads took is free again for the next.

#include "platform/worker_thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <vector>

namespace de103::platform {
namespace {

// Whether the tests run under ThreadSanitizer, whose runtime maps memory of its own for every
// thread that starts, so that the process's address space tells nothing of the stacks.
#if defined(__SANITIZE_THREAD__)
#define DE103_THREADS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DE103_THREADS_SANITIZED 1
#endif
#endif

// The size of the process's address space, from /proc/self/statm.
std::uint64_t address_space_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

TEST(WorkerThread, GivesBackItsStackWhenJoined) {
#ifdef DE103_THREADS_SANITIZED
  GTEST_SKIP() << "the sanitizer's runtime maps memory of its own for each thread";
#endif
  constexpr int WORKERS = 8;
  // Once first, so that what the threads library sets up for good is there before the count.
  {
    WorkerThread first;
    ASSERT_TRUE(start_worker(first, [] {}));
  }
  const std::uint64_t before = address_space_bytes();
  for (int round = 0; round < 3; ++round) {
    std::atomic<int> ran{0};
    std::vector<WorkerThread> workers(WORKERS);
    for (WorkerThread& worker : workers) {
      ASSERT_TRUE(start_worker(worker, [&] { ++ran; }));
    }
    // All at once: each on a stack of its own.
    EXPECT_GE(address_space_bytes(), before + WORKERS * WORKER_STACK_BYTES);
    join_workers(workers, [&] { return ran.load() == WORKERS; });
    EXPECT_EQ(ran.load(), WORKERS);
  }
  // A stack kept for a thread to come would keep its whole size.
  EXPECT_LT(address_space_bytes(), before + WORKER_STACK_BYTES);
}

TEST(WorkerThread, IsJoinedWhenItGoes) {
  std::atomic<bool> ran{false};
  {
    WorkerThread worker;
    ASSERT_TRUE(start_worker(worker, [&] { ran = true; }));
    EXPECT_TRUE(worker.joinable());
  }
  EXPECT_TRUE(ran.load());
}

}  // namespace
}  // namespace de103::platform
