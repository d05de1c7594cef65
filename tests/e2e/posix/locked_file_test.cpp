// A file locked by another holder (flock(2)) is refused.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "e2e/e2e_support.h"
#include "e2e/failure_cases.h"

namespace de103::e2e {
namespace {



class LockedFile : public ::testing::TestWithParam<const char*> {};

TEST_P(LockedFile, IsRefusedWithPermissionDeniedAndLeftAlone) {
  TempDir dir;
  example_as(dir, "zk.csv");
  dir.write("ZK.TXT", "an older report\r\n");
  const Snapshot before = snapshot(dir);
  const int holder = ::open((dir / GetParam()).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  const RunResult run = run_de103(dir, "zk.csv\r\r");
  ::close(holder);

  ASSERT_FALSE(run.timed_out) << describe(run);
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_TRUE(is_failure_log(run.out, banner() + FIRST_PROMPT + "zk.csv\r\n", "Permission denied"));
  EXPECT_EQ(snapshot(dir), before);
}

// The input is locked against pass 1's reading; the old report against pass 3's writing.
INSTANTIATE_TEST_SUITE_P(Files, LockedFile, ::testing::Values("zk.csv", "ZK.TXT"),
                         [](const auto& info) {
                           return std::string(info.param[0] == 'z' ? "Input" : "Report");
                         });

}  // namespace
}  // namespace de103::e2e
