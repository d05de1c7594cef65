// The built program with arguments, where the host's shell, links and signals take part.

#include <gtest/gtest.h>
#include <sched.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/posix/limited_runner.h"

namespace de103::e2e {
namespace {

namespace fs = std::filesystem;

// An input of `records` records, about 60 bytes of report each.
std::string fund_list(int records) {
  std::string text = "Prices, a long list\r\nName,Ticker,Price\r\n";
  char record[80];
  for (int i = 0; i < records; ++i) {
    // snprintf returns the length the full text needs, so a record must fit the buffer or the
    // append would read past it. The longest of 300000 records takes 43 characters. Record 12345
    // gives T2372 and 381.45.
    const int n = std::snprintf(record, sizeof record, "Fund %d of the long list,T%d,%d.%02d\r\n",
                                i, i % 9973, i % 997, i % 100);
    text.append(record, static_cast<std::size_t>(n));
  }
  return text;
}

TEST(ReportOption, DashAppendsBehindWhatARedirectedStandardOutputHolds) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  dir.write("all.txt", "kept\n");
  ChildLimits limits;
  // The shell takes the argument behind its command string as $0, so the program's path has to
  // follow this wrapper directly. exec puts the program in the shell's place, so the exit code is
  // its own. A plain > would empty all.txt before the program starts.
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

TEST(ReportOption, DashOnAFullDiskIsToldAsTheStandardOutputsFailure) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  ChildLimits limits;
  limits.wrapper = {"/bin/sh", "-c", "exec \"$0\" -o - zk.csv >/dev/full"};
  const RunResult run = run_limited(DE103_BINARY, dir.path(), "", limits);
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err, "de103: standard output: Disk full\n");
}

// As a filter's: killed by SIGPIPE, without a word, whatever was written by then; the input is
// closed, and the file behind it is still converted by a run of its own.
TEST(ReportOption, DashIntoAPipeThatNobodyReadsEndsTheRunBySigpipe) {
  for (const int records : {1, 300000}) {
    SCOPED_TRACE(records);
    TempDir dir;
    dir.write("zk.csv", records == 1 ? example_input() : fund_list(records));
    ChildLimits limits;
    limits.arguments = {"-o", "-", "zk.csv"};
    limits.output_unread = true;

    const RunResult run = run_limited(DE103_BINARY, dir.path(), "", limits);

    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, -SIGPIPE) << describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(snapshot(dir).size(), 1u);
  }
}

// --- Names the host allows -------------------------------------------------------------------

// The first processor that this process may run on, for a child bound to it alone.
std::optional<int> first_processor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return std::nullopt;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) return cpu;
  }
  return std::nullopt;
}

TEST(FailureLine, FarIntoALargeFileIsTheSameOnOneProcessorAsOnAll) {
  // On one processor the passes are read by the run's own thread alone; on all, beyond 8 MB, in
  // parts on threads of their own.
  const std::optional<int> cpu = first_processor();
  if (!cpu || !fs::exists("/usr/bin/taskset")) GTEST_SKIP() << "no taskset to bind the run";
  const std::size_t size = std::size_t{12} << 20;
  const LargeInput input =
      large_input_with(size, size * 3 / 4, "Fund far down," + std::string(40000, 'L') + "\r\n");
  TempDir dir;
  dir.write("big.csv", input.content);
  const std::string told =
      "de103: big.csv: line " + std::to_string(input.line) + ": Illegal function call\n";
  ChildLimits limits;
  limits.wrapper = {"/usr/bin/taskset", "-c", std::to_string(*cpu)};
  limits.arguments = {"big.csv"};
  const RunResult alone = run_limited(DE103_BINARY, dir.path(), "", limits);
  EXPECT_EQ(alone.exit_code, 255) << describe(alone);
  EXPECT_EQ(alone.err, told);
  const RunResult shared = run_de103_with(dir, {"big.csv"});
  EXPECT_EQ(shared.exit_code, 255) << describe(shared);
  EXPECT_EQ(shared.err, told);
}

TEST(NameWithControlBytes, IsShownEscapedOnOneLine) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  const RunResult missing = run_de103_with(dir, {"new\nline\r.csv", "zk.csv"});
  EXPECT_EQ(missing.exit_code, 255) << describe(missing);
  EXPECT_EQ(missing.err, "de103: new\\nline\\r.csv: File not found\n");
  const RunResult report = run_de103_with(dir, {"-o", "tab\there\x1b/zk.txt", "zk.csv"});
  EXPECT_EQ(report.exit_code, 255) << describe(report);
  EXPECT_EQ(report.err, "de103: tab\\there\\x1B/zk.txt: Path not found\n");
}

TEST(ReportThatFails, UnderANameLongerThanTheHostTakesIsNamed) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  const std::string name(300, 'r');
  const RunResult run = run_de103_with(dir, {"-o", name, "zk.csv"});
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err, "de103: " + name + ": Path not found\n");
  EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}}));
}

// A report that is a symbolic link to nothing would be made where the link points: it is
// refused, with a hint that says why the file that is there is not found.
TEST(ReportThatFails, AsADanglingSymbolicLinkIsRefusedWithAHint) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "by -o" : "beside the input");
    TempDir dir;
    dir.write("zk.csv", example_input());
    fs::create_symlink("gone/zk.TXT", dir / "zk.TXT");
    const RunResult run =
        run_de103_with(dir, named ? std::vector<std::string>{"-o", "zk.TXT", "zk.csv"}
                                  : std::vector<std::string>{"zk.csv"});
    EXPECT_EQ(run.exit_code, 255) << describe(run);
    EXPECT_EQ(run.err,
              "de103: zk.TXT: File not found\n"
              "de103: hint: the report is a symbolic link to a file that does not exist, which is "
              "not made: remove the link, or give -o another REPORT\n");
    EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}, {"zk.TXT", "<other>"}}));
  }
}

// --- The host's names: case counts ----------------------------------------------------------

TEST(HostNameInOtherCase, IsAnotherNameThatFindsNothing) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  // This holds only on a file system that tells upper from lower case; elsewhere the name would
  // find zk.csv.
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
                           // Both names have 'k' at index 1, so index 3 decides: 'c' in zk.csv,
                           // 'T' in zk.TXT. The names themselves cannot serve, as a test name may
                           // not hold a dot.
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

// --- The standard streams by their device names -------------------------------------------

struct StreamName {
  const char* path;
  int stream;  // 1 or 2
};

void PrintTo(const StreamName& name, std::ostream* os) {
  *os << name.path;
}

class ReportToAStandardStream : public ::testing::TestWithParam<StreamName> {};

TEST_P(ReportToAStandardStream, GoesToThatStreamAlone) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  const RunResult run = run_de103_with(dir, {"-o", GetParam().path, "zk.csv"});
  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(GetParam().stream == 1 ? run.out : run.err, example_report());
  EXPECT_EQ(GetParam().stream == 1 ? run.err : run.out, "");
  EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}}));
}

// The stream appended to the input is the input: refused, and nothing of the report reaches it.
// (The failure is told on standard error, which then lands behind the input.)
TEST_P(ReportToAStandardStream, OntoTheInputIsRefusedWithFileAlreadyOpen) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  ChildLimits limits;
  limits.wrapper = {"/bin/sh", "-c",
                    "exec \"$0\" -o " + std::string(GetParam().path) + " zk.csv " +
                        std::to_string(GetParam().stream) + ">> zk.csv"};
  const RunResult run = run_limited(DE103_BINARY, dir.path(), "", limits);
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  const std::string told = std::string("de103: ") +
                           (GetParam().stream == 1 ? "standard output" : "standard error") +
                           ": File already open\n";
  if (GetParam().stream == 1) {
    EXPECT_EQ(run.err, told);
    EXPECT_EQ(dir.read("zk.csv"), example_input());
  } else {
    EXPECT_EQ(dir.read("zk.csv"), example_input() + told);
  }
}

TEST_P(ReportToAStandardStream, FailsWhenTheStreamIsClosed) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  ChildLimits limits;
  limits.wrapper = {"/bin/sh", "-c",
                    "exec \"$0\" -o " + std::string(GetParam().path) + " zk.csv " +
                        std::to_string(GetParam().stream) + ">&-"};
  const RunResult run = run_limited(DE103_BINARY, dir.path(), "", limits);
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  if (GetParam().stream == 1) {
    EXPECT_EQ(run.err, "de103: standard output: Path/File access error\n");
  }
  EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}}));
}

INSTANTIATE_TEST_SUITE_P(Names, ReportToAStandardStream,
                         ::testing::Values(StreamName{"/dev/stdout", 1}, StreamName{"/dev/fd/1", 1},
                                           StreamName{"/dev/stderr", 2},
                                           StreamName{"/dev/fd/2", 2}),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string_view(info.param.path).substr(5)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// --- A stop signal --------------------------------------------------------------------------

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheRunByTheSignalWithTheReportWrittenSoFar) {
  TempDir dir;
  dir.write("long.csv", fund_list(300000));
  // An undisturbed run gives the reference that the interrupted output is compared with.
  const RunResult whole = run_de103_with(dir, {"-o", "-", "long.csv"});
  ASSERT_EQ(whole.exit_code, 0) << describe(whole).substr(0, 200);
  ChildLimits limits;
  limits.arguments = {"-o", "-", "long.csv"};
  limits.signal = GetParam();
  limits.signal_at_output = "\r\n";

  const RunResult run = run_limited(DE103_BINARY, dir.path(), "", limits);

  ASSERT_FALSE(run.timed_out);
  // A death by signal shows as the negated number, so SIGINT (2) gives -2; an ordinary exit would
  // not match.
  EXPECT_EQ(run.exit_code, -GetParam()) << run.err;
  EXPECT_EQ(run.err, "");
  // Where the signal lands varies, so any leading part passes, even an empty one. Only the size is
  // printed, as the output runs to megabytes.
  EXPECT_TRUE(whole.out.starts_with(run.out)) << run.out.size() << " bytes";
}

// sigabbrev_np, a GNU extension, gives the names without their prefix: INT and TERM.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace de103::e2e
