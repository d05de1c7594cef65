// The tests' own choice of byte kernel: every kernel of the build gives the same report, and a
// kernel that cannot be run is refused before anything is read or written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "e2e/e2e_support.h"

namespace de103::e2e {
namespace {

constexpr const char* VARIABLE = "DE103_TEST_BYTE_KERNEL";

// Gives the runs of one test the kernel `name`, and puts the variable back as it was.
class ChosenKernel {
 public:
  explicit ChosenKernel(const char* name) {
    if (const char* before = std::getenv(VARIABLE)) before_ = before;
    set(name);
  }
  ~ChosenKernel() { set(before_ ? before_->c_str() : ""); }
  ChosenKernel(const ChosenKernel&) = delete;
  ChosenKernel& operator=(const ChosenKernel&) = delete;

 private:
  static void set(const char* value) {
#ifdef _WIN32
    _putenv_s(VARIABLE, value);
#else
    ::setenv(VARIABLE, value, 1);
#endif
  }
  std::optional<std::string> before_;
};

TEST(TestByteKernel, EveryKernelOfTheBuildGivesTheSameReport) {
  for (const char* kernel : {"scalar", "sse2", "SSE2", "AVX2"}) {
    SCOPED_TRACE(kernel);
    TempDir dir;
    dir.write("ZK.CSV", example_input());
    const ChosenKernel chosen(kernel);
    const RunResult run = run_de103_with(dir, {"ZK.CSV"});
    if (run.err.find("this processor does not run") != std::string::npos ||
        run.err.find("this build has no") != std::string::npos) {
      EXPECT_EQ(run.exit_code, 255) << describe(run);
      EXPECT_FALSE(dir.exists("ZK.TXT"));
      continue;
    }
    EXPECT_EQ(run.exit_code, 0) << describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.read("ZK.TXT"), example_report());
  }
}

TEST(TestByteKernel, AKernelThatNoBuildHasIsRefusedBeforeAnything) {
  TempDir dir;
  dir.write("ZK.CSV", example_input());
  const ChosenKernel chosen("MMX");
  const RunResult run = run_de103_with(dir, {"ZK.CSV"});
  EXPECT_EQ(run.exit_code, 255) << describe(run);
  EXPECT_EQ(run.err, "de103: DE103_TEST_BYTE_KERNEL=MMX: no such kernel (scalar, SSE2 or AVX2)\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(dir.exists("ZK.TXT"));
}

}  // namespace
}  // namespace de103::e2e
