// Host paths taken as they are given, on the real file system in a fresh temporary folder: what
// they find, and that the POSIX file system of host paths neither folds case nor makes aliases.

#include "platform/posix/host_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/host_file_system.h"

namespace de103::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder that the test works in; the working directory goes back at the end.
class InHostFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "de103-host-path-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path folder_;
  fs::path previous_;
};

struct LocateCase {
  const char* path;
  bool exists;
  Refusal refusal;
};

TEST_F(InHostFolder, LocatesAPathWhereItStands) {
  fs::create_directory("Data");
  write("Data/FundPrices2008.csv", "x");
  write("plain", "x");
  fs::create_symlink("Data", "linked");
  const LocateCase cases[] = {
      {"Data/FundPrices2008.csv", true, Refusal::none},
      {"linked/FundPrices2008.csv", true, Refusal::none},
      {"./Data/../plain", true, Refusal::none},
      {"Data", true, Refusal::none},  // the open refuses a folder
      {"DATA/FundPrices2008.csv", false, Refusal::path_not_found},
      {"data/fundprices2008.csv", false, Refusal::path_not_found},
      {"Data/FUNDPR~1.CSV", false, Refusal::none},
      {"Data/new.TXT", false, Refusal::none},
      {"new.TXT", false, Refusal::none},
      {"missing/new.TXT", false, Refusal::path_not_found},
      {"plain/new.TXT", false, Refusal::path_not_found},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.path);
    const HostLocation location = locate_as_given(c.path);
    EXPECT_EQ(location.host_path, c.path);
    EXPECT_EQ(location.exists, c.exists);
    EXPECT_EQ(location.refusal, c.refusal);
  }
}

TEST_F(InHostFolder, FileSystemOfHostPathsOpensExactlyTheNameGiven) {
  write("zk.csv", "lower");
  write("FundPrices2008.data.csv", "long");
  HostFileSystem files(PathStyle::host);
  ASSERT_EQ(files.path_style(), PathStyle::host);

  EXPECT_EQ(files.open_read("ZK.CSV").refusal, Refusal::file_not_found);
  EXPECT_EQ(files.open_read("FUNDPR~1.CSV").refusal, Refusal::file_not_found);
  const OpenResult opened = files.open_read("FundPrices2008.data.csv");
  ASSERT_EQ(opened.refusal, Refusal::none);
  char bytes[8];
  EXPECT_EQ(files.read(opened.handle, bytes, sizeof bytes).count, 4u);
  EXPECT_EQ(files.close(opened.handle), Refusal::none);

  // A new report keeps the case it is given.
  ASSERT_EQ(files.create_empty("FundPrices2008.data.TXT"), Refusal::none);
  EXPECT_TRUE(fs::exists("FundPrices2008.data.TXT"));
  EXPECT_EQ(files.create_empty("missing/zk.TXT"), Refusal::path_not_found);
  EXPECT_EQ(files.identity("zk.csv"), files.identity(fs::absolute("zk.csv").string()));
  EXPECT_EQ(files.identity("ZK.CSV"), std::nullopt);
}

}  // namespace
}  // namespace de103::platform
