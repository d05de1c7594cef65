// The processors that the calling thread's affinity gives, narrowed for the test and restored.

#include "platform/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace de103::platform {
namespace {

// Puts the calling thread's affinity back as it was when made.
class RestoreAffinity {
 public:
  explicit RestoreAffinity(const cpu_set_t& mask) : mask_(mask) {}
  RestoreAffinity(const RestoreAffinity&) = delete;
  RestoreAffinity& operator=(const RestoreAffinity&) = delete;
  ~RestoreAffinity() { ::sched_setaffinity(0, sizeof mask_, &mask_); }

 private:
  cpu_set_t mask_;
};

TEST(UsableProcessors, AreAtMostThoseOfTheAffinity) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) != 0) GTEST_SKIP() << "more CPUs than a cpu_set_t";
  const unsigned usable = usable_processors();
  EXPECT_GE(usable, 1u);
  EXPECT_LE(usable, static_cast<unsigned>(CPU_COUNT(&mask)));
}

TEST(UsableProcessors, AreOneOnOneCpuOfTheAffinity) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) != 0) GTEST_SKIP() << "more CPUs than a cpu_set_t";
  int first = 0;
  while (!CPU_ISSET(first, &mask)) ++first;
  const RestoreAffinity restore(mask);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usable_processors(), 1u);
}

}  // namespace
}  // namespace de103::platform
