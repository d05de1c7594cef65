// The built program under limits on its address space (ulimit -v), swept over the window where
// it begins to have room: the passes shared between threads convert wherever the reader alone
// converts, and end with "Out of memory" wherever it does not; and no limit at which the program
// loads ends it with an abort. The windows move with the compiler and the build type: each is
// found at run time.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/posix/limited_runner.h"

namespace de103::e2e {
namespace {

namespace fs = std::filesystem;

// The sanitizers' runtimes reserve address space of their own, far beyond these limits.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DE103_RESERVES_ADDRESS_SPACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DE103_RESERVES_ADDRESS_SPACE 1
#endif
#endif

constexpr rlim_t KB = 1024;

// A run with the address space limited to `limit` bytes, the passes shared as on `processors`
// processors.
RunResult run_within(const TempDir& dir, rlim_t limit, unsigned processors,
                     const std::vector<std::string>& arguments, std::string_view input = "") {
  ChildLimits limits;
  limits.address_space = limit;
  limits.arguments = arguments;
  limits.environment = {"DE103_TEST_PROCESSORS=" + std::to_string(processors)};
  return run_limited(DE103_BINARY, dir.path(), input, limits, std::chrono::seconds(60));
}

// --- Shared passes: never short where the reader alone has room --------------------------------

struct Shape {
  const char* name;
  std::function<std::string()> file;  // large enough for the passes to be shared
};

void PrintTo(const Shape& shape, std::ostream* os) {
  *os << shape.name;
}

// Lines of `make_line(i)` behind a title and `header`, up to at least 9 MB: more than twice the
// share below which a file is read alone.
std::string file_of(const std::string& header, const std::function<std::string(int)>& make_line) {
  std::string text = "Title of the list\r\n" + header + "\r\n";
  for (int i = 0; text.size() < (std::size_t{9} << 20); ++i) text += make_line(i) + "\r\n";
  return text;
}

std::vector<Shape> shapes() {
  return {
      {"16382Columns",
       [] {
         std::string header(16382 * 2 - 1, ',');
         for (std::size_t i = 0; i < header.size(); i += 2) header[i] = 'A';
         std::string row(16382, ',');
         row[0] = 'x';
         return file_of(header, [&](int) { return row; });
       }},
      {"60Columns",
       [] {
         std::string header = "C0";
         for (int column = 1; column < 60; ++column) header += ",C" + std::to_string(column);
         return file_of(header, [](int i) {
           std::string line = std::to_string(i % 1000);
           for (int column = 1; column < 60; ++column) {
             line += "," + std::to_string((i * 7 + column) % 1000);
           }
           return line;
         });
       }},
      {"4Columns",
       [] {
         return file_of("Name,Ticker,Price,Yield", [](int i) {
           char line[96];
           std::snprintf(line, sizeof line, "Fund %d of the long list,T%d,%d.%02d,%d", i, i % 9973,
                         i % 997, i % 100, i % 7);
           return std::string(line);
         });
       }},
  };
}

// What a run under a limit ended with.
enum class Outcome { converted, out_of_memory, other };

class SharedPassesUnderALimit : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
#ifdef DE103_RESERVES_ADDRESS_SPACE
    GTEST_SKIP() << "the sanitizers' runtime reserves more address space than the limits";
#endif
    dir_.write("zk.csv", GetParam().file());
    const RunResult whole = run_within(dir_, RLIM_INFINITY, 1, {"zk.csv"});
    ASSERT_EQ(whole.exit_code, 0) << describe(whole);
    report_ = dir_.read("zk.TXT");
  }

  Outcome convert(rlim_t limit, unsigned processors, std::string* account = nullptr) {
    fs::remove(dir_ / "zk.TXT");
    const RunResult run = run_within(dir_, limit, processors, {"zk.csv"});
    if (account) *account = describe(run);
    if (run.exit_code == 0 && run.err.empty() && dir_.read("zk.TXT") == report_) {
      return Outcome::converted;
    }
    if (run.exit_code == 255 && run.out.empty() &&
        (run.err == "de103: zk.csv: Out of memory\n" || run.err == "de103: Out of memory\n")) {
      return Outcome::out_of_memory;
    }
    return Outcome::other;
  }

  TempDir dir_;
  std::string report_;
};

TEST_P(SharedPassesUnderALimit, ConvertWhereTheReaderAloneConvertsAndElseEndOutOfMemory) {
  // The lowest limit, to 4 KB, from which the reader alone converts.
  rlim_t fails = 1024 * KB;
  rlim_t converts = 64 * 1024 * KB;
  ASSERT_EQ(convert(converts, 1), Outcome::converted);
  while (converts - fails > 4 * KB) {
    const rlim_t middle = (fails + converts) / 2 / (4 * KB) * (4 * KB);
    (convert(middle, 1) == Outcome::converted ? converts : fails) = middle;
  }
  // Finely around the reader's own threshold, where any memory the threads keep would show, and
  // coarsely above it, where the threads begin to fit, one after the other.
  std::vector<rlim_t> limits;
  for (rlim_t limit = converts - 48 * KB; limit <= converts + 48 * KB; limit += 8 * KB) {
    limits.push_back(limit);
  }
  for (rlim_t limit = converts + 128 * KB; limit <= converts + 6 * 1024 * KB; limit += 768 * KB) {
    limits.push_back(limit);
  }
  for (const rlim_t limit : limits) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit / KB) + " (the reader alone converts from " +
                 std::to_string(converts / KB) + ")");
    std::string alone_run, threads_run;
    const Outcome alone = convert(limit, 1, &alone_run);
    const Outcome threads = convert(limit, 15, &threads_run);
    ASSERT_NE(alone, Outcome::other) << alone_run;
    EXPECT_EQ(threads, alone) << threads_run;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SharedPassesUnderALimit, ::testing::ValuesIn(shapes()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- No abort, however little room there is ----------------------------------------------------

// Every run from the lowest limit at which the program loads on ends with its answer, or with
// "Out of memory", never with an abort or another signal: --version, the dialogue and a
// conversion, in steps of 10 KB over 2,600 to 3,200 KB and the 600 KB above that lowest limit.
TEST(AddressSpaceAtTheStart, NoLimitAtWhichTheProgramLoadsEndsItByASignal) {
#ifdef DE103_RESERVES_ADDRESS_SPACE
  GTEST_SKIP() << "the sanitizers' runtime reserves more address space than the limits";
#endif
  TempDir dir;
  dir.write("zk.csv", example_input());
  // The loader's own failure is its exit code 127.
  rlim_t fails = 256 * KB;
  rlim_t loads = 64 * 1024 * KB;
  ASSERT_NE(run_within(dir, loads, 15, {"--version"}).exit_code, 127);
  while (loads - fails > 10 * KB) {
    const rlim_t middle = (fails + loads) / 2;
    (run_within(dir, middle, 15, {"--version"}).exit_code == 127 ? fails : loads) = middle;
  }
  const rlim_t from = std::min<rlim_t>(2600 * KB, loads);
  const rlim_t to = std::max<rlim_t>(3200 * KB, loads + 600 * KB);
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
  } runs[] = {
      {"--version", {"--version"}, ""},
      {"the dialogue", {}, "zk.csv\r\r"},
      {"a conversion", {"zk.csv"}, ""},
  };
  for (rlim_t limit = from; limit <= to; limit += 10 * KB) {
    for (const auto& kind : runs) {
      SCOPED_TRACE(std::string(kind.name) + " at ulimit -v " + std::to_string(limit / KB));
      const RunResult run = run_within(dir, limit, 15, kind.arguments, kind.input);
      ASSERT_FALSE(run.timed_out) << describe(run);
      EXPECT_GE(run.exit_code, 0) << describe(run);
      if (run.exit_code == 255) {
        EXPECT_NE((run.out + run.err).find("Out of memory"), std::string::npos) << describe(run);
      } else if (run.exit_code != 0 && limit >= loads) {
        ADD_FAILURE() << describe(run);
      }
    }
  }
  EXPECT_EQ(dir.read("zk.csv"), example_input());
}

}  // namespace
}  // namespace de103::e2e
