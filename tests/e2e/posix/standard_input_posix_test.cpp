// The standard input as the FILE "-" under the host's limits: a pipe is copied into a temporary
// file that a file-size limit stops cleanly, and it is never held in memory.

#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"
#include "e2e/posix/limited_runner.h"

namespace de103::e2e {
namespace {

// Whether the program is built with the sanitizers (the tests are built as it is): their
// runtimes reserve far more address space than a memory limit allows.
#if defined(__SANITIZE_ADDRESS__)
#define DE103_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DE103_SANITIZED 1
#endif
#endif

// A download of `records` lines of about 28 bytes each.
std::string download(int records) {
  std::string text = "Code,Name,Price\n";
  for (int i = 0; i < records; ++i) {
    text += "C" + std::to_string(i % 1000) + ",Fund number " + std::to_string(i) + ",1." +
            std::to_string(i % 10) + "\n";
  }
  return text;
}

TEST(StandardInputSpool, StopsCleanlyAtTheFileSizeLimit) {
  TempDir dir;
  ChildLimits limits;
  limits.arguments = {"--csv", "--title", "T", "-o", "out.txt", "-"};
  limits.file_size = rlim_t{1} << 20;  // the copy of 4 MB meets it
  const RunResult run = run_limited(DE103_BINARY, dir.path(), download(100000), limits);
  ASSERT_FALSE(run.timed_out) << describe(run);
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err, "de103: standard input: Disk full\n");
  EXPECT_FALSE(dir.exists("out.txt"));  // the passes never began
}

// A pipe of 50 MB converts in an address space of 32 MB: the copy is on the disk, and the passes
// read it as they read any file.
TEST(StandardInputSpool, APipeLargerThanTheMemoryAllowedConverts) {
#ifdef DE103_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime reserves more address space than the limit";
#endif
  const std::string input = download(1800000);
  ASSERT_GT(input.size(), std::size_t{48} << 20);
  TempDir dir;
  ChildLimits limits;
  limits.arguments = {"--csv", "--title", "T", "-o", "out.txt", "-"};
  limits.address_space = rlim_t{32} << 20;
  const RunResult run =
      run_limited(DE103_BINARY, dir.path(), input, limits, std::chrono::seconds(60));
  ASSERT_FALSE(run.timed_out) << describe(run);
  EXPECT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(dir.exists("out.txt"));
  const std::string report = dir.read("out.txt");
  EXPECT_EQ(report.substr(0, 9), "\r\n T\r\n\r\n ");
  EXPECT_TRUE(
      report.ends_with("\r\n C998 Fund number 1799998 1.8\r\n C999 Fund number 1799999 1.9"))
      << report.substr(report.size() - 80);
}

}  // namespace
}  // namespace de103::e2e
