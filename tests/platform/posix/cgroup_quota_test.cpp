// The CPU quota of a cgroup v2: the contents of cpu.max, the cgroup's path in /proc/self/cgroup,
// and the quotas of a tree of cgroups built in a fresh temporary folder.

#include "platform/posix/cgroup_quota.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace de103::platform {
namespace {

namespace fs = std::filesystem;

struct CpuMaxCase {
  const char* contents;
  // Empty when the contents set no bound, either because they say max or because they do not
  // parse.
  std::optional<unsigned> processors;
};

TEST(CgroupQuota, ProcessorsOfACpuMaxAreItsQuotaRoundedUp) {
  // A quota of 150000 in a period of 100000 is 1.5 processors, rounded up to 2, and 200001 gives
  // 3. The result never falls below 1, even for a quota of 0, and a huge one is held at the
  // largest unsigned. The form is strict: two numbers with a single space between, the newline
  // optional; a zero period counts as no bound.
  const CpuMaxCase cases[] = {
      {"max 100000\n", std::nullopt},
      {"max 100000", std::nullopt},
      {"150000 100000\n", 2},
      {"50000 100000\n", 1},
      {"100000 100000\n", 1},
      {"200001 100000\n", 3},
      {"1000 100000\n", 1},
      {"0 100000\n", 1},
      {"18446744073709551615 1\n", std::numeric_limits<unsigned>::max()},
      {"150000 0\n", std::nullopt},
      {"-1 100000\n", std::nullopt},
      {"150000\n", std::nullopt},
      {"150000 100000 1\n", std::nullopt},
      {" 150000 100000\n", std::nullopt},
      {"150000  100000\n", std::nullopt},
      {"garbage\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const CpuMaxCase& c : cases) {
    SCOPED_TRACE(c.contents);
    EXPECT_EQ(quota_processors(c.contents), c.processors);
  }
}

struct CgroupFileCase {
  const char* contents;
  // Empty when no line gives a usable path.
  const char* path;
};

TEST(CgroupQuota, PathIsThatOfTheUnifiedLine) {
  // The line must begin with 0::, so 10::/named does not count although it contains those
  // characters. A path that is relative or climbs by .. is turned down.
  const CgroupFileCase cases[] = {
      {"12:cpu,cpuacct:/user.slice\n0::/user.slice/user-1000.slice/session-2.scope\n"
       "1:name=systemd:/user.slice/user-1000.slice/session-2.scope\n",
       "/user.slice/user-1000.slice/session-2.scope"},
      {"0::/\n", "/"},
      {"0::/system.slice/de103.service", "/system.slice/de103.service"},
      {"12:cpu,cpuacct:/user.slice\n1:name=systemd:/user.slice\n", ""},
      {"10::/named\n", ""},
      {"0::/../../outside\n", ""},
      {"0::relative\n", ""},
      {"", ""},
  };
  for (const CgroupFileCase& c : cases) {
    SCOPED_TRACE(c.contents);
    EXPECT_EQ(unified_cgroup_path(c.contents), c.path);
  }
}

// A fresh folder standing for /sys/fs/cgroup, removed at the end.
class InCgroupTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so it needs a mutable string.
    std::string pattern = (fs::temp_directory_path() / "de103-cgroup-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  void TearDown() override {
    // The overload with an error code keeps a failed removal from throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Makes the cgroup `path` (relative to the root) with the cpu.max `contents`.
  void quota(const std::string& path, const std::string& contents) {
    fs::create_directories(root_ / path);
    // Opening truncates, so a second call for the same path replaces its quota. The temporary
    // stream is closed at the end of the statement, before a lookup reads the file.
    std::ofstream(root_ / path / "cpu.max", std::ios::binary) << contents;
  }

  fs::path root_;
};

TEST_F(InCgroupTree, SmallestQuotaOnTheWayUpWins) {
  // From the leaf, which has no cpu.max, the way up meets no bound, 1.5, 4 and no bound, so 1.5
  // rounds up to 2. The sibling's half processor lies off that way and must not count.
  quota("", "max 100000\n");
  quota("outer", "400000 100000\n");
  quota("outer/middle", "150000 100000\n");
  quota("outer/middle/inner", "max 100000\n");
  fs::create_directories(root_ / "outer/middle/inner/leaf");
  quota("outer/sibling", "50000 100000\n");
  EXPECT_EQ(cgroup_processors(root_, "/outer/middle/inner/leaf"), 2u);
  EXPECT_EQ(cgroup_processors(root_, "/outer/middle/inner/leaf/"), 2u);
  EXPECT_EQ(cgroup_processors(root_, "/outer"), 4u);
  EXPECT_EQ(cgroup_processors(root_, "/outer/sibling"), 1u);
  EXPECT_EQ(cgroup_processors(root_, "/"), std::nullopt);

  // Now the farther ancestor is the tighter one: 1 against 1.5, so the nearest quota must not
  // simply win.
  quota("outer", "100000 100000\n");
  EXPECT_EQ(cgroup_processors(root_, "/outer/middle/inner/leaf"), 1u);
}

TEST_F(InCgroupTree, QuotaOfTheRootItselfBoundsAll) {
  // As in a container, whose own cgroup is the root of the tree it sees.
  quota("", "250000 100000\n");
  quota("inner", "max 100000\n");
  // 2.5 processors round up to 3.
  EXPECT_EQ(cgroup_processors(root_, "/"), 3u);
  EXPECT_EQ(cgroup_processors(root_, "/inner"), 3u);
}

TEST_F(InCgroupTree, MissingOrOddFilesBoundNothing) {
  fs::create_directories(root_ / "plain/inner");
  EXPECT_EQ(cgroup_processors(root_, "/plain/inner"), std::nullopt);
  EXPECT_EQ(cgroup_processors(root_, "/missing/inner"), std::nullopt);
  quota("plain", "garbage\n");
  EXPECT_EQ(cgroup_processors(root_, "/plain/inner"), std::nullopt);
  // The name exists but cannot be read as a file, which must count as no quota.
  fs::create_directories(root_ / "plain/inner/cpu.max");  // a folder, not a file
  EXPECT_EQ(cgroup_processors(root_, "/plain/inner"), std::nullopt);
}

}  // namespace
}  // namespace de103::platform
