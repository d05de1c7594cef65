// The built program with arguments, where Windows' own names take part.

#include <gtest/gtest.h>
#include <windows.h>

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

// A drive letter that does not exist, in the input's name or in the report's, fails with the
// message the dialogue gives it, told of the file on that drive, and nothing is written.
TEST(HostNameOnAMissingDrive, IsDeviceUnavailable) {
  const DWORD drives = ::GetLogicalDrives();
  char missing = 'Y';
  while (missing >= 'D' && (drives >> (missing - 'A') & 1) != 0) --missing;
  ASSERT_GE(missing, 'D') << "every drive letter is taken";
  TempDir dir;
  dir.write("zk.csv", example_input());
  const std::string input = std::string{missing} + ":\\zk.csv";
  RunResult run = run_de103_with(dir, {input});
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err, "de103: " + input + ": Device unavailable\n");

  const std::string report = std::string{missing} + ":report.txt";
  run = run_de103_with(dir, {"-o", report, "zk.csv"});
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err, "de103: " + report + ": Device unavailable\n");
  EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}}));
}

}  // namespace
}  // namespace de103::e2e
