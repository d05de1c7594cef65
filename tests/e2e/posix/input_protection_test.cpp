// The report never cuts the file it is made from, whatever name reaches that file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"

namespace de103::e2e {
namespace {

enum class SecondName { hard_link, symbolic_link };

class ReportNamingTheInput : public ::testing::TestWithParam<SecondName> {};

TEST_P(ReportNamingTheInput, FailsWithFileAlreadyOpenAndLeavesTheInputWhole) {
  TempDir dir;
  // Typed "ZK": the input is the file ZK and the report ZK.TXT, here a second name of ZK.
  dir.write("ZK", example_input());
  if (GetParam() == SecondName::hard_link) {
    std::filesystem::create_hard_link(dir / "ZK", dir / "ZK.TXT");
  } else {
    std::filesystem::create_symlink("ZK", dir / "ZK.TXT");
  }

  const RunResult run = run_de103(dir, "zk\r\r");

  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_TRUE(is_failure_log(run.out, banner() + "ENTER INPUT .CSV FILE NAME? zk\r\n",
                             "File already open"));
  EXPECT_EQ(dir.read("ZK"), example_input());
}

INSTANTIATE_TEST_SUITE_P(Links, ReportNamingTheInput,
                         ::testing::Values(SecondName::hard_link, SecondName::symbolic_link));

}  // namespace
}  // namespace de103::e2e
