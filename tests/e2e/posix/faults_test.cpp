// The built program on the real file system when the host refuses: a path through a regular
// file, devices named through symbolic links, a read-only report, no free file handle, a file
// size limit and a full file system; hostile inputs that must end cleanly in bounded memory; a
// standard output that nobody reads; and many runs at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/posix/limited_runner.h"

namespace de103::e2e {
namespace {

namespace fs = std::filesystem;

const std::string FIRST_PROMPT = "ENTER INPUT .CSV FILE NAME? ";

// Whether the program is built with the sanitizers (the tests are built as it is). Their
// runtimes reserve far more address space than a memory limit allows, and need file handles of
// their own.
#if defined(__SANITIZE_ADDRESS__)
#define DE103_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DE103_SANITIZED 1
#endif
#endif

RunResult run_with(const TempDir& dir, std::string_view input, const ChildLimits& limits) {
  return run_limited(DE103_BINARY, dir.path(), input, limits);
}

// An input of `records` records, about 60 bytes of report each.
std::string large_input(int records) {
  std::string text = "Prices, a long list\r\nName,Ticker,Price,Yield\r\n";
  char record[96];
  for (int i = 0; i < records; ++i) {
    const int n =
        std::snprintf(record, sizeof record, "Fund %d of the long list,T%d,%d.%02d,%d\r\n", i,
                      i % 9973, i % 997, i % 100, i % 7);
    text.append(record, static_cast<std::size_t>(n));
  }
  return text;
}

// The report that a run without limits makes of `input`.
std::string report_of(const std::string& input) {
  TempDir dir;
  dir.write("zk.csv", input);
  const RunResult run = run_de103(dir, "zk.csv\r\r");
  EXPECT_EQ(run.exit_code, 0) << describe(run);
  return dir.read("ZK.TXT");
}

// --- Names the host refuses -------------------------------------------------------------------

struct RefusedCase {
  const char* name;
  std::function<void(const TempDir&)> setup;
  const char* typed;
  const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<RefusedCase> refused_cases() {
  const auto with_example = [](const TempDir& dir) { dir.write("zk.csv", example_input()); };
  return {
      {"PathThroughARegularFile", [](const TempDir& dir) { dir.write("plain", "not a directory"); },
       "plain\\zk.csv", "Path not found"},
      {"InputLinkedToDevZero",
       [](const TempDir& dir) { fs::create_symlink("/dev/zero", dir / "zero.csv"); }, "zero.csv",
       "Path/File access error"},
      {"InputLinkedToDevNull",
       [](const TempDir& dir) { fs::create_symlink("/dev/null", dir / "null.csv"); }, "null.csv",
       "Path/File access error"},
      {"ReportLinkedToDevNull",
       [=](const TempDir& dir) {
         with_example(dir);
         fs::create_symlink("/dev/null", dir / "ZK.TXT");
       },
       "zk.csv", "Path/File access error"},
      {"ReportLinkedToDevZero",
       [=](const TempDir& dir) {
         with_example(dir);
         fs::create_symlink("/dev/zero", dir / "ZK.TXT");
       },
       "zk.csv", "Path/File access error"},
  };
}

class RefusedByTheHost : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedByTheHost, EndsTheRunAndLeavesTheFolderAsItWas) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  c.setup(dir);
  const Snapshot before = snapshot(dir);

  const RunResult run = run_de103(dir, std::string(c.typed) + "\r\r");

  ASSERT_FALSE(run.timed_out) << describe(run);
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_TRUE(is_failure_log(run.out, banner() + FIRST_PROMPT + c.typed + "\r\n", c.message));
  EXPECT_EQ(snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedByTheHost, ::testing::ValuesIn(refused_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A report that exists but may not be written by the user running the program.
TEST(ReadOnlyReport, IsRefusedWithPathFileAccessErrorAndLeftAlone) {
  ChildLimits limits;
  if (::geteuid() == 0) {
    const std::optional<std::vector<std::string>> nobody = as_user_nobody();
    if (!nobody) GTEST_SKIP() << "cannot run a program as an unprivileged user here";
    limits.wrapper = *nobody;
  }
  TempDir dir;
  dir.write("zk.csv", example_input());
  dir.write("ZK.TXT", "an older report\r\n");
  fs::permissions(dir / "ZK.TXT",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const Snapshot before = snapshot(dir);

  const RunResult run = run_with(dir, "zk.csv\r\r", limits);

  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_TRUE(
      is_failure_log(run.out, banner() + FIRST_PROMPT + "zk.csv\r\n", "Path/File access error"));
  EXPECT_EQ(snapshot(dir), before);
}

// With four file handles the program's loader and the input have room, the report does not.
TEST(NoFreeFileHandle, ForTheReportFailsWithTooManyFiles) {
#ifdef DE103_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs file handles beyond the program's";
#endif
  TempDir dir;
  dir.write("ZK.CSV", example_input());
  dir.write("ZK.TXT", "an older report\r\n");
  const Snapshot before = snapshot(dir);
  ChildLimits limits;
  limits.open_files = 4;

  const RunResult run = run_with(dir, "ZK.CSV\r\r", limits);

  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_TRUE(is_failure_log(run.out, banner() + FIRST_PROMPT + "ZK.CSV\r\n", "Too many files"));
  EXPECT_EQ(snapshot(dir), before);
}

// --- A full disk ------------------------------------------------------------------------------

// The file size limit stops the report at a chosen byte: the report keeps exactly the bytes
// below the limit, before, at and after the first block boundary (64 KiB).
TEST(FileSizeLimit, KeepsTheReportUpToTheLimitAndFailsWithDiskFull) {
  const std::string input = large_input(4000);
  const std::string report = report_of(input);
  ASSERT_GT(report.size(), 3u * 65536);
  for (const rlim_t limit : {rlim_t{1000}, rlim_t{65535}, rlim_t{65536}, rlim_t{65537},
                             rlim_t{200000}, static_cast<rlim_t>(report.size() - 1)}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    dir.write("zk.csv", input);
    ChildLimits limits;
    limits.file_size = limit;

    const RunResult run = run_with(dir, "zk.csv\r\r", limits);

    EXPECT_EQ(run.exit_code, 255) << describe(run);
    EXPECT_TRUE(is_failure_log(run.out, banner() + FIRST_PROMPT + "zk.csv\r\n", "Disk full"));
    EXPECT_EQ(dir.read("ZK.TXT"), report.substr(0, limit));
  }
}

// A small file system of its own, where this host lets a test mount one.
class SmallFileSystem {
 public:
  SmallFileSystem(const fs::path& where, const std::string& options) : where_(where) {
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

TEST(FullFileSystem, KeepsWhatTheDiskTookAndFailsWithDiskFull) {
  TempDir dir;
  SmallFileSystem small(dir.path(), "size=128k,mode=0755");
  if (!small.mounted()) GTEST_SKIP() << "this host does not let the test mount a file system";
  // The input takes about 60,000 bytes of the 128 KiB; its report needs more than what is left, and
  // more than one block.
  std::string input = large_input(4000);
  input.resize(input.rfind("\r\n", 60000) + 2);
  dir.write("zk.csv", input);
  const std::string small_report = report_of(input);
  ASSERT_GT(small_report.size(), 128u * 1024 - 60000);

  const RunResult run = run_de103(dir, "zk.csv\r\r");

  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_TRUE(is_failure_log(run.out, banner() + FIRST_PROMPT + "zk.csv\r\n", "Disk full"));
  const std::string kept = dir.read("ZK.TXT");
  EXPECT_LT(kept.size(), small_report.size());
  EXPECT_EQ(kept, small_report.substr(0, kept.size()));
  EXPECT_EQ(dir.read("zk.csv"), input);
}

// No room for another entry: the report cannot be created.
TEST(FullFileSystem, WithoutRoomForTheReportsEntryFailsWithTooManyFiles) {
  TempDir dir;
  SmallFileSystem small(dir.path(), "nr_inodes=2,mode=0755");
  if (!small.mounted()) GTEST_SKIP() << "this host does not let the test mount a file system";
  dir.write("zk.csv", example_input());  // the root and this file take both entries

  const RunResult run = run_de103(dir, "zk.csv\r\r");

  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_TRUE(is_failure_log(run.out, banner() + FIRST_PROMPT + "zk.csv\r\n", "Too many files"));
  EXPECT_FALSE(dir.exists("ZK.TXT"));
}

// --- Hostile inputs ---------------------------------------------------------------------------

#ifdef DE103_SANITIZED
constexpr std::optional<rlim_t> BOUNDED_MEMORY;
#else
constexpr std::optional<rlim_t> BOUNDED_MEMORY = rlim_t{256} << 20;
#endif

struct HostileCase {
  const char* name;
  std::function<void(const fs::path&)> make;  // writes zk.csv
  int exit_code;
  const char* message;  // for a failure
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

void write_repeated(const fs::path& file, std::string_view head, char fill, std::size_t size) {
  std::string bytes(head);
  bytes.resize(size, fill);
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
  std::fclose(out);
}

// A file of `size` bytes that holds `head` and then nothing but a hole (NUL bytes on reading).
void write_sparse(const fs::path& file, std::string_view head, off_t size) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

std::vector<HostileCase> hostile_cases() {
  return {
      // 512 MB without a CR: the gathering limit is reached in the first block.
      {"HundredsOfMegabytesWithoutACarriageReturn",
       [](const fs::path& f) { write_sparse(f, std::string(40000, 'x'), off_t{512} << 20); }, 255,
       "Illegal function call"},
      {"OnlyEndOfTextBytes", [](const fs::path& f) { write_repeated(f, "", '\x1a', 1 << 20); }, 255,
       "Input past end of file"},
      // NUL bytes are dropped as they are read: the whole file holds no line at all.
      {"OnlyNuls", [](const fs::path& f) { write_sparse(f, "", off_t{16} << 20); }, 255,
       "Input past end of file"},
      // A bare LF ends no line: the title gathers them up to the limit.
      {"OnlyLineFeeds", [](const fs::path& f) { write_repeated(f, "", '\n', 1 << 20); }, 255,
       "Illegal function call"},
      {"QuotedFieldThatNeverCloses",
       [](const fs::path& f) {
         write_repeated(f, "T\r\nName,Value\r\n\"never closed", 'q', 1 << 20);
       },
       255, "Illegal function call"},
      {"BinaryGarbage",
       [](const fs::path& f) {
         std::string bytes(1 << 20, '\0');
         std::uint32_t state = 12345;
         for (char& c : bytes) {
           state = state * 1103515245u + 12345u;
           c = static_cast<char>(state >> 24);
         }
         write_repeated(f, bytes, '\0', bytes.size());
       },
       -1, nullptr},
  };
}

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, EndsCleanlyInBoundedMemory) {
  const HostileCase& c = GetParam();
  TempDir dir;
  c.make(dir / "zk.csv");
  ChildLimits limits;
  limits.address_space = BOUNDED_MEMORY;

  const RunResult run = run_with(dir, "zk.csv\r\r", limits);

  ASSERT_FALSE(run.timed_out) << describe(run);
  EXPECT_EQ(run.err, "");
  if (c.message) {
    EXPECT_EQ(run.exit_code, c.exit_code) << describe(run);
    EXPECT_TRUE(is_failure_log(run.out, banner() + FIRST_PROMPT + "zk.csv\r\n", c.message));
  } else {
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 255) << describe(run);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileInput, ::testing::ValuesIn(hostile_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// 100,000 blank records: each block of 19 shows one line holding a blank, an empty line and the
// header row again; the three left over one line with a blank.
TEST(HostileInput, HundredThousandBlankLinesMakeTheirBlocksOfHeaders) {
  TempDir dir;
  std::string input = "T\r\nA,B\r\n";
  for (int i = 0; i < 100000; ++i) input += "\r\n";
  dir.write("zk.csv", input);
  ChildLimits limits;
  limits.address_space = BOUNDED_MEMORY;

  const RunResult run = run_with(dir, "zk.csv\r\r", limits);

  EXPECT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(run.out, banner() + finished_dialogue("zk.csv"));
  std::string expected = "\r\n T\r\n\r\n A B";
  for (int block = 0; block < 100000 / 19; ++block) expected += "\r\n \r\n\r\n A B";
  expected += "\r\n ";
  EXPECT_EQ(dir.read("ZK.TXT"), expected);
}

// A device that refuses one read once and gives the bytes when asked again: the run fails with
// "Device I/O error" in the pass that met the refusal, whichever of its threads met it, and a
// report keeps the rows in front of it only.
TEST(ReadRefusedOnce, EndsTheRunInThePassThatMetIt) {
#ifdef DE103_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime must come first among the loaded libraries";
#endif
  const std::string input = large_input(300000);  // shared between threads
  const std::string whole = report_of(input);
  for (const int pass : {2, 3}) {
    for (const std::size_t byte : {input.size() / 3, std::size_t{8} << 20}) {
      SCOPED_TRACE("pass " + std::to_string(pass) + ", byte " + std::to_string(byte));
      TempDir dir;
      dir.write("zk.csv", input);
      ChildLimits limits;
      limits.environment = {std::string("LD_PRELOAD=") + DE103_REFUSE_ONCE,
                            "REFUSE_ONCE_OPENING=" + std::to_string(pass),
                            "REFUSE_ONCE_BYTE=" + std::to_string(byte)};

      const RunResult run = run_with(dir, "zk.csv\r\r", limits);

      ASSERT_FALSE(run.timed_out) << describe(run);
      EXPECT_EQ(run.exit_code, 255) << describe(run);
      EXPECT_TRUE(
          is_failure_log(run.out, banner() + FIRST_PROMPT + "zk.csv\r\n", "Device I/O error"));
      if (pass == 2) {
        EXPECT_FALSE(fs::exists(dir / "ZK.TXT"));
      } else {
        const std::string kept = dir.read("ZK.TXT");
        EXPECT_LT(kept.size(), whole.size());
        EXPECT_EQ(whole.compare(0, kept.size(), kept), 0)
            << "the report is not a part of the whole";
      }
    }
  }
}

// A small stack (the loader's own needs about 16 KiB), which the threads get too: the passes
// keep their large tables elsewhere, shared between threads or not.
TEST(SmallStack, ConvertsAsWithTheUsualOne) {
#ifdef DE103_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs a larger stack";
#endif
  for (const int records : {2000, 250000}) {  // read alone, and shared
    SCOPED_TRACE(records);
    const std::string input = large_input(records);
    TempDir dir;
    dir.write("zk.csv", input);
    ChildLimits limits;
    limits.stack = rlim_t{24} << 10;

    const RunResult run = run_with(dir, "zk.csv\r\r", limits);

    ASSERT_FALSE(run.timed_out) << describe(run);
    EXPECT_EQ(run.exit_code, 0) << describe(run);
    EXPECT_EQ(dir.read("ZK.TXT"), report_of(input));
  }
}

// The address space, in KiB, that the program takes to convert the worked example: what it
// needs before any work of its own (its code, its libraries, the loader), which moves with the
// build. The smallest such limit, to 64 KiB.
rlim_t starting_room_kilobytes() {
  const auto converts = [](rlim_t kilobytes) {
    TempDir dir;
    dir.write("zk.csv", example_input());
    ChildLimits limits;
    limits.address_space = kilobytes << 10;
    const RunResult run = run_with(dir, "zk.csv\r\r", limits);
    return run.exit_code == 0 && dir.exists("ZK.TXT") && dir.read("ZK.TXT") == example_report();
  };
  rlim_t too_little = 1024;
  rlim_t enough = 65536;
  EXPECT_FALSE(converts(too_little));
  EXPECT_TRUE(converts(enough));
  while (enough - too_little > 64) {
    const rlim_t middle = (too_little + enough) / 2;
    (converts(middle) ? enough : too_little) = middle;
  }
  return enough;
}

// Wide records, whose fields the report's threads keep, and long fields, each given the room it
// needs beyond what the program takes to start: the run makes the whole report, as it does
// without a limit, and never aborts.
TEST(TightMemory, MakesTheWholeReportInTheRoomItsInputNeeds) {
#ifdef DE103_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime reserves more address space than the limit";
#endif
  // 16,382 columns: one letter and then 16,381 commas, each with a letter behind it or not.
  std::string wide_header(16382 * 2 - 1, ',');
  for (std::size_t i = 0; i < wide_header.size(); i += 2) wide_header[i] = 'A';
  std::string wide_row(16382, ',');
  wide_row[0] = 'x';
  const std::string long_field(32766, 'y');
  const struct {
    const char* name;
    std::string header;
    std::string row;
    int rows;
    rlim_t room_kilobytes;  // beyond what the program takes to start
  } cases[] = {
      {"16,382 columns", wide_header, wide_row, 640, 12800},
      {"fields of 32,766 bytes", "A,B,C,D",
       long_field + "," + long_field + "," + long_field + "," + long_field, 100, 36800},
  };
  const rlim_t start = starting_room_kilobytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(start + c.room_kilobytes) + " KiB");
    std::string input = "Title\r\n" + c.header + "\r\n";
    for (int i = 0; i < c.rows; ++i) input += c.row + "\r\n";
    const std::string report = report_of(input);
    TempDir dir;
    dir.write("zk.csv", input);
    ChildLimits limits;
    limits.address_space = (start + c.room_kilobytes) << 10;

    const RunResult run = run_with(dir, "zk.csv\r\r", limits);

    ASSERT_FALSE(run.timed_out) << describe(run);
    EXPECT_EQ(run.exit_code, 0) << describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, banner() + finished_dialogue("zk.csv"));
    EXPECT_TRUE(dir.exists("ZK.TXT") && dir.read("ZK.TXT") == report)
        << "the report differs from the one made without a limit";
  }
}

// Where the reader alone has room, the passes shared between threads have it too: the workers'
// stacks are small, and leave the address space to the run's own reader. A file of long
// fields, which the run's own reader keeps, large enough to be shared.
TEST(TightMemory, LeavesTheReaderAloneItsRoomWhenThePassesAreShared) {
#ifdef DE103_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime reserves more address space than the limit";
#endif
  const std::string field(32766, 'y');
  std::string input = "Title\r\nA,B,C,D\r\n";
  for (int i = 0; i < 100; ++i) input += field + "," + field + "," + field + "," + field + "\r\n";
  const std::string report = report_of(input);
  TempDir dir;
  dir.write("zk.csv", input);
  ChildLimits limits;
  limits.address_space = rlim_t{40000} << 10;

  const RunResult run = run_with(dir, "zk.csv\r\r", limits);

  ASSERT_FALSE(run.timed_out) << describe(run);
  EXPECT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_TRUE(dir.read("ZK.TXT") == report) << describe(run);
}

// --- A standard output nobody reads -----------------------------------------------------------

TEST(UnreadStandardOutput, EndsWithoutACrashAndWithExitCode255) {
  for (const char* typed : {"zk.csv\r\r", "missing.csv\r\r"}) {
    SCOPED_TRACE(typed);
    TempDir dir;
    dir.write("zk.csv", example_input());
    ChildLimits limits;
    limits.output_unread = true;

    const RunResult run = run_with(dir, typed, limits);

    ASSERT_FALSE(run.timed_out) << describe(run);
    EXPECT_EQ(run.exit_code, 255) << describe(run);
    EXPECT_EQ(run.err, "");
  }
}

// --- A stop signal while the redirected input has nothing to give ---------------------------

class SignalAtAnIdlePrompt : public ::testing::TestWithParam<int> {};

TEST_P(SignalAtAnIdlePrompt, EndsTheRunByTheSignal) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  ChildLimits limits;
  limits.input_stays_open = true;
  limits.signal = GetParam();
  limits.signal_at_output = FIRST_PROMPT;

  const RunResult run = run_limited(DE103_BINARY, dir.path(), "", limits, std::chrono::seconds(10));

  ASSERT_FALSE(run.timed_out) << describe(run);
  EXPECT_EQ(run.exit_code, -GetParam()) << describe(run);
  EXPECT_EQ(run.out, banner() + FIRST_PROMPT);
  EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}}));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtAnIdlePrompt,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// --- Many runs at once ------------------------------------------------------------------------

TEST(RunsAtOnce, TenFoldersGiveTenIdenticalCorrectReports) {
  const std::string input = large_input(20000);
  const std::string report = report_of(input);
  std::vector<std::unique_ptr<TempDir>> dirs;
  for (int i = 0; i < 10; ++i) {
    dirs.push_back(std::make_unique<TempDir>());
    dirs.back()->write("zk.csv", input);
  }
  std::vector<RunResult> runs(dirs.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    threads.emplace_back([&, i] { runs[i] = run_de103(*dirs[i], "zk.csv\r\r"); });
  }
  for (std::thread& thread : threads) thread.join();

  for (std::size_t i = 0; i < dirs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].exit_code, 0) << describe(runs[i]);
    EXPECT_EQ(runs[i].out, banner() + finished_dialogue("zk.csv"));
    EXPECT_TRUE(dirs[i]->read("ZK.TXT") == report);
  }
}

// Whether process `pid` has `file` open.
bool holds_open(pid_t pid, const fs::path& file) {
  std::error_code error;
  for (const fs::directory_entry& fd :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    if (fs::read_symlink(fd.path(), unreadable) == file) return true;
  }
  return false;
}

// The state of process `pid` as /proc shows it ('T' stopped, 'Z' ended), or 0 when it is gone.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t name_end = text.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= text.size() ? 0 : text[name_end + 2];
}

// A run held still while it writes its report, and a second run on the same names in the
// meantime: the second meets the first one's lock on the report and ends with "Permission
// denied" without touching the report; the first, let go, makes its whole report. The first
// run is stopped once it has written to the report and still has it open; a run that ends
// before it is caught so is made again.
TEST(RunsAtOnce, ARunThatMeetsAnotherWritingTheReportIsKeptOut) {
  // Long enough a pass 3 to be caught in; the sanitizers' build takes ten times as long for it.
#ifdef DE103_SANITIZED
  const std::string input = large_input(30000);
#else
  const std::string input = large_input(300000);
#endif
  const std::string report = report_of(input);
  TempDir dir;
  dir.write("zk.csv", input);
  const fs::path report_file = fs::canonical(dir.path()) / "ZK.TXT";
  for (int attempt = 1;; ++attempt) {
    ASSERT_LE(attempt, 10) << "the first run was never caught writing its report";
    fs::remove(report_file);
    std::atomic<pid_t> first_pid{0};
    ChildLimits limits;
    limits.started = [&](pid_t pid) { first_pid = pid; };
    RunResult first;
    std::thread first_run([&] { first = run_with(dir, "zk.csv\r\r", limits); });
    while (first_pid == 0) std::this_thread::yield();
    const pid_t pid = first_pid;
    bool held = false;
    for (char state = process_state(pid); state != 0 && state != 'Z' && !held;
         state = process_state(pid)) {
      std::error_code no_report;
      if (!holds_open(pid, report_file) || fs::file_size(report_file, no_report) == 0 ||
          no_report) {
        continue;
      }
      ::kill(pid, SIGSTOP);
      while (process_state(pid) != 'T' && process_state(pid) != 'Z' && process_state(pid) != 0) {
        std::this_thread::yield();
      }
      held = holds_open(pid, report_file);
      if (!held) ::kill(pid, SIGCONT);
    }
    RunResult second;
    if (held) {
      second = run_de103(dir, "zk.csv\r\r");
      ::kill(pid, SIGCONT);
    }
    first_run.join();
    if (!held) continue;

    SCOPED_TRACE("attempt " + std::to_string(attempt));
    ASSERT_FALSE(second.timed_out) << describe(second);
    EXPECT_EQ(second.exit_code, 255) << describe(second);
    EXPECT_TRUE(
        is_failure_log(second.out, banner() + FIRST_PROMPT + "zk.csv\r\n", "Permission denied"));
    ASSERT_FALSE(first.timed_out) << describe(first);
    EXPECT_EQ(first.exit_code, 0) << describe(first);
    EXPECT_EQ(first.out, banner() + finished_dialogue("zk.csv"));
    EXPECT_TRUE(dir.read("ZK.TXT") == report) << "the report is not the first run's whole report";
    break;
  }
}

// Two runs on the same names in one folder: the report is always one run's whole report; a run
// that meets the other's lock ends with "Permission denied". Several rounds, so that the runs
// meet in different passes.
TEST(RunsAtOnce, TwoRunsInOneFolderNeverMixTheirReports) {
  const std::string input = large_input(20000);
  const std::string report = report_of(input);
  TempDir dir;
  dir.write("zk.csv", input);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    RunResult runs[2];
    std::thread other([&] { runs[1] = run_de103(dir, "zk.csv\r\r"); });
    runs[0] = run_de103(dir, "zk.csv\r\r");
    other.join();

    for (const RunResult& run : runs) {
      ASSERT_FALSE(run.timed_out) << describe(run);
      if (run.exit_code == 0) {
        EXPECT_EQ(run.out, banner() + finished_dialogue("zk.csv"));
      } else {
        EXPECT_EQ(run.exit_code, 255) << describe(run);
        EXPECT_TRUE(
            is_failure_log(run.out, banner() + FIRST_PROMPT + "zk.csv\r\n", "Permission denied"));
      }
    }
    EXPECT_TRUE(runs[0].exit_code == 0 || runs[1].exit_code == 0);
    EXPECT_TRUE(dir.read("ZK.TXT") == report);
  }
}

}  // namespace
}  // namespace de103::e2e
