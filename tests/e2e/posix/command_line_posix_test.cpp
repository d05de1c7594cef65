// The built program with arguments, where the host's shell, links and signals take part.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/posix/limited_runner.h"

namespace de103::e2e {
namespace {

namespace fs = std::filesystem;

TEST(ReportOption, DashAppendsBehindWhatARedirectedStandardOutputHolds) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  dir.write("all.txt", "kept\n");
  ChildLimits limits;
  limits.wrapper = {"/bin/sh", "-c", "exec \"$0\" -o - zk.csv >> all.txt"};
  const RunResult run = run_limited(DE103_BINARY, dir.path(), "", limits);
  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(dir.read("all.txt"), "kept\n" + example_report());
}

TEST(ReportOption, DashFailsOnAClosedStandardOutputWhateverTheRunOpens) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  ChildLimits limits;
  // The input, opened first, would otherwise take descriptor 1 and be taken for the output.
  limits.wrapper = {"/bin/sh", "-c", "exec \"$0\" -o - zk.csv >&-"};
  const RunResult run = run_limited(DE103_BINARY, dir.path(), "", limits);
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err, "de103: standard output: Path/File access error\n");
  EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}}));
}

// --- The host's names: case counts ----------------------------------------------------------

TEST(HostNameInOtherCase, IsAnotherNameThatFindsNothing) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  const RunResult run = run_de103_with(dir, {"ZK.CSV"});
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err, "de103: ZK.CSV: File not found\n");
  EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}}));
}

// --- A report that would be the input, through a symbolic link -------------------------------

class ReportThroughASymbolicLink : public ::testing::TestWithParam<const char*> {};

// zk.TXT is a symbolic link to zk.csv: the report of zk.csv, or an input that is its own report;
// the message names the report.
TEST_P(ReportThroughASymbolicLink, IsRefusedWithFileAlreadyOpenAndTheInputStaysWhole) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  fs::create_symlink("zk.csv", dir / "zk.TXT");

  const RunResult run = run_de103_with(dir, {GetParam()});

  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err, "de103: zk.TXT: File already open\n");
  EXPECT_EQ(dir.read("zk.csv"), example_input());
}

INSTANTIATE_TEST_SUITE_P(Names, ReportThroughASymbolicLink, ::testing::Values("zk.csv", "zk.TXT"),
                         [](const auto& info) {
                           return std::string(info.param[1] == 'k' && info.param[3] == 'c'
                                                  ? "SymbolicLink"
                                                  : "InputIsItsOwnReport");
                         });

TEST(StandardOutputOntoTheInput, IsRefusedWithFileAlreadyOpen) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  ChildLimits limits;
  limits.wrapper = {"/bin/sh", "-c", "exec \"$0\" -o - zk.csv >> zk.csv"};
  const RunResult run = run_limited(DE103_BINARY, dir.path(), "", limits);
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err, "de103: standard output: File already open\n");
  EXPECT_EQ(dir.read("zk.csv"), example_input());
}

// --- A stop signal --------------------------------------------------------------------------

// An input of `records` records, about 60 bytes of report each.
std::string fund_list(int records) {
  std::string text = "Prices, a long list\r\nName,Ticker,Price\r\n";
  char record[80];
  for (int i = 0; i < records; ++i) {
    const int n = std::snprintf(record, sizeof record, "Fund %d of the long list,T%d,%d.%02d\r\n",
                                i, i % 9973, i % 997, i % 100);
    text.append(record, static_cast<std::size_t>(n));
  }
  return text;
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheRunByTheSignalWithTheReportWrittenSoFar) {
  TempDir dir;
  dir.write("long.csv", fund_list(300000));
  const RunResult whole = run_de103_with(dir, {"-o", "-", "long.csv"});
  ASSERT_EQ(whole.exit_code, 0) << describe(whole).substr(0, 200);
  ChildLimits limits;
  limits.arguments = {"-o", "-", "long.csv"};
  limits.signal = GetParam();
  limits.signal_at_output = "\r\n";

  const RunResult run = run_limited(DE103_BINARY, dir.path(), "", limits);

  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, -GetParam()) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(whole.out.starts_with(run.out)) << run.out.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace de103::e2e
