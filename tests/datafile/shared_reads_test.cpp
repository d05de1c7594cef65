/*
 * Checks that refused_before(offset) tells the lowest refused read strictly in front of an offset,
 * from reads announced with begin and closed with end under the same offset. The answer waits for
 * reads still open in front, so one test asks from a second thread and ends the read from the
 * first. The call passed in runs during that wait and may leave it by throwing.
 */
#include "datafile/shared_reads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <thread>

namespace de103::datafile {
namespace {

using platform::Refusal;

TEST(SharedReads, TellsTheLowestRefusedReadInFrontOfAnOffset) {
  SharedReads reads;
  const struct {
    std::uint64_t offset;
    Refusal refusal;
  } ended[] = {{100, Refusal::hardware},
               {50, Refusal::not_ready},
               {70, Refusal::other},
               {10, Refusal::interrupted},
               {20, Refusal::none}};
  for (const auto& read : ended) {
    reads.begin(read.offset);
    reads.end(read.offset, read.refusal);
  }
  // An interrupted read is made again, and one that got its bytes refused nothing.
  EXPECT_FALSE(reads.refused_before(50).has_value());
  // The bound is exclusive: asked at 50, the refused read at 50 does not count, while asked at 51
  // it does, with 70 and 100 still behind.
  const std::optional<SharedReads::Refused> refused = reads.refused_before(51);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->at, 50u);
  EXPECT_EQ(refused->refusal, Refusal::not_ready);
  reads.forget();
  EXPECT_FALSE(reads.refused_before(1000).has_value());
}

TEST(SharedReads, WaitsForTheReadsBegunInFrontOfTheOffsetOnly) {
  SharedReads reads;
  reads.begin(30);  // behind: not waited for
  EXPECT_FALSE(reads.refused_before(20, [] { FAIL() << "waited for a read behind"; }));

  reads.begin(10);
  std::atomic<int> waits{0};
  std::atomic<bool> answered{false};
  std::optional<SharedReads::Refused> refused;
  std::thread asking([&] {
    // This plain optional is written here and read only after join, so it needs no lock.
    refused = reads.refused_before(20, [&] { ++waits; });
    answered = true;
  });
  // Once the asking thread waits, the read in front of its offset ends refused.
  while (waits.load() == 0 && !answered.load()) std::this_thread::yield();
  EXPECT_FALSE(answered.load()) << "answered before the read in front had ended";
  reads.end(10, Refusal::hardware);
  asking.join();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->at, 10u);
  reads.end(30, Refusal::none);
}

TEST(SharedReads, AWaitEndsWhenItsCallThrows) {
  SharedReads reads;
  reads.begin(5);
  EXPECT_THROW(reads.refused_before(10, [] { throw std::runtime_error("stop"); }),
               std::runtime_error);
  // The throw left the read at 5 open; without this end, the next question would wait for it.
  reads.end(5, Refusal::none);
  EXPECT_FALSE(reads.refused_before(10).has_value());
}

}  // namespace
}  // namespace de103::datafile
