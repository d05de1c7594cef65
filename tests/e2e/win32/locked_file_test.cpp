// A file that another holder has open without sharing is refused, as a lock is on POSIX.

#include <windows.h>

#include <gtest/gtest.h>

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
  const HANDLE holder = ::CreateFileW((dir / GetParam()).wstring().c_str(),
                                      GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  const RunResult run = run_de103(dir, "zk.csv\r\r");
  ::CloseHandle(holder);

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
