// The processors that the process's affinity gives, narrowed for the test and restored, and the
// bound of a job's hard cap on the CPU rate.

#include "platform/processors.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/cpu_rate_cap.h"

namespace de103::platform {
namespace {

// Puts the process's affinity back as it was when made.
class RestoreAffinity {
 public:
  explicit RestoreAffinity(DWORD_PTR mask) : mask_(mask) {}
  RestoreAffinity(const RestoreAffinity&) = delete;
  RestoreAffinity& operator=(const RestoreAffinity&) = delete;
  ~RestoreAffinity() { ::SetProcessAffinityMask(::GetCurrentProcess(), mask_); }

 private:
  DWORD_PTR mask_;
};

TEST(UsableProcessors, AreAtMostTheMachines) {
  const unsigned usable = usable_processors();
  EXPECT_GE(usable, 1u);
  EXPECT_LE(usable, static_cast<unsigned>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
}

TEST(UsableProcessors, AreOneOnOneProcessorOfTheAffinity) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
  ASSERT_NE(process, 0u);
  const RestoreAffinity restore(process);
  // The lowest processor of the mask.
  ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), process & (~process + 1)));
  EXPECT_EQ(usable_processors(), 1u);
}

struct HardCapCase {
  DWORD cpu_rate;
  unsigned machine;
  unsigned processors;
};

TEST(UsableProcessors, HardCapAllowsItsShareOfTheMachineRoundedUp) {
  const HardCapCase cases[] = {
      {10000, 8, 8}, {2500, 8, 2}, {3000, 8, 3}, {5000, 3, 2}, {1, 64, 1}, {0, 8, 1}, {10000, 1, 1},
  };
  for (const HardCapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cpu_rate << " of " << c.machine);
    EXPECT_EQ(hard_cap_processors(c.cpu_rate, c.machine), c.processors);
  }
}

}  // namespace
}  // namespace de103::platform
