// The threads of a run fit the processors it may use: none besides the run's own on one; from
// two on, the transfers' threads, a thread per processor for the width scan, up to
// MAX_SCAN_THREADS, and one fewer for the rows, at least two and up to MAX_THREADS.
#include "conversion/work_sharing.h"

#include <gtest/gtest.h>

namespace de103::conversion {
namespace {

TEST(WorkSharing, ThreadsFitTheProcessors) {
  struct Case {
    unsigned processors;
    unsigned threads;
    unsigned row_threads;
    bool transfer_threads;
  };
  const Case cases[] = {{0, 1, 1, false},
                        {1, 1, 1, false},
                        {2, 2, 2, true},
                        {3, 3, 2, true},
                        {4, 4, 3, true},
                        {5, 5, 4, true},
                        {6, 6, 5, true},
                        {15, 15, WorkSharing::MAX_THREADS, true},
                        {64, WorkSharing::MAX_SCAN_THREADS, WorkSharing::MAX_THREADS, true}};
  for (const Case& c : cases) {
    const WorkSharing sharing = WorkSharing::for_processors(c.processors);
    EXPECT_EQ(sharing.threads, c.threads) << c.processors << " processors";
    EXPECT_EQ(sharing.row_thread_count(), c.row_threads) << c.processors << " processors";
    EXPECT_EQ(sharing.transfer_threads, c.transfer_threads) << c.processors << " processors";
    EXPECT_EQ(sharing.write_behind_shared_rows, c.processors > 2) << c.processors << " processors";
    EXPECT_EQ(sharing.row_parts_ahead, WorkSharing::ROW_PARTS_AHEAD);
    EXPECT_EQ(sharing.scan_parts_ahead, 2 * c.threads) << c.processors << " processors";
  }
}

}  // namespace
}  // namespace de103::conversion
