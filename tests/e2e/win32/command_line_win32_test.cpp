// The built program with arguments, where Windows' own names take part.

#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"

namespace de103::e2e {
namespace {

// The system folds case: the name in other letters is the same file, and the report beside it
// is created under the name as given with .TXT.
TEST(HostNameInOtherCase, IsTheSameFile) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  const RunResult run = run_de103_with(dir, {"ZK.CSV"});
  EXPECT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.read("ZK.TXT"), example_report());
}

}  // namespace
}  // namespace de103::e2e
