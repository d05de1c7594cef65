// A file that another program holds (a lock on POSIX hosts, an open without sharing on Windows)
// is refused with "Permission denied", and nothing is changed.

#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"
#include "e2e/failure_cases.h"
#include "e2e/held_file.h"

namespace de103::e2e {
namespace {

class LockedFile : public ::testing::TestWithParam<const char*> {};

TEST_P(LockedFile, IsRefusedWithPermissionDeniedAndLeftAlone) {
  TempDir dir;
  example_as(dir, "zk.csv");
  dir.write("ZK.TXT", "an older report\r\n");
  const Snapshot before = snapshot(dir);
  std::unique_ptr<HeldFile> holder = hold_file(dir / GetParam());
  ASSERT_NE(holder, nullptr);

  const RunResult run = run_de103(dir, "zk.csv\r\r");
  holder.reset();

  ASSERT_FALSE(run.timed_out) << describe(run);
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_TRUE(is_failure_log(run.out, banner() + FIRST_PROMPT + "zk.csv\r\n", "Permission denied"));
  EXPECT_EQ(snapshot(dir), before);
}

// The input is held against pass 1's reading; the old report against pass 3's writing.
INSTANTIATE_TEST_SUITE_P(Files, LockedFile, ::testing::Values("zk.csv", "ZK.TXT"),
                         [](const auto& info) {
                           return std::string(info.param[0] == 'z' ? "Input" : "Report");
                         });

}  // namespace
}  // namespace de103::e2e
