/*
 * Checks how a file name given by a program becomes the full path used to open the file, or which
 * failure number it raises. Most tests are tables run through expect_names, which sets a current
 * directory, normalises each name and compares path or number. They cover case, separators, dot
 * components, 8.3 lengths, refused bytes, drives and the limit on the whole path. The last tests
 * cover file_system_path, which applies these rules or takes the name as given, depending on the
 * path style of the file system.
 */
#include "datafile/file_name_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/failure_number.h"
#include "run/run_error.h"
#include "support/fault_file_system.h"

namespace de103::datafile {
namespace {

using namespace std::string_literals;
using testing::failure_number;
using testing::FaultFileSystem;

struct NameCase {
  std::string name;
  std::string path;  // the full path; empty when the name fails
  // The default 0 means success, so rows with a valid path leave it out.
  int failure = 0;
};

// Normalises every name with `current` as the current directory of drive C:.
void expect_names(const std::string& current, const std::vector<NameCase>& cases) {
  for (const NameCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name) + " in " + current);
    FaultFileSystem fs;
    fs.current = current;
    std::string path;
    const int failure =
        failure_number([&] { path = normalize_file_name(c.name, fs, run::CallSite::current()); });
    EXPECT_EQ(failure, c.failure);
    // The path is compared only on success, since a failing call assigns nothing to it.
    if (c.failure == 0) {
      EXPECT_EQ(path, c.path);
    }
  }
}

TEST(FileNameRules, NamesAtTheRoot) {
  // Letters a to z go to upper case, but the byte E9h stays as it is. Slashes keep the form they
  // were given, so "/zk.csv" becomes "C:/ZK.CSV", and a leading blank stays part of the name.
  expect_names("\\", {
                         {"ZK.CSV", "C:\\ZK.CSV"},
                         {"zk.csv", "C:\\ZK.CSV"},
                         {"Zk.CsV", "C:\\ZK.CSV"},
                         {"ZK", "C:\\ZK"},
                         {"\\ZK.CSV", "C:\\ZK.CSV"},
                         {"/zk.csv", "C:/ZK.CSV"},
                         {"c:zk.csv", "C:\\ZK.CSV"},
                         {"C:\\ZK.CSV", "C:\\ZK.CSV"},
                         {"data\\zk.csv", "C:\\DATA\\ZK.CSV"},
                         {"DATA/SUB\\ZK.CSV", "C:\\DATA/SUB\\ZK.CSV"},
                         {"FUNDPR~1.CSV", "C:\\FUNDPR~1.CSV"},
                         {"MY FILE.CSV", "C:\\MY FILE.CSV"},
                         {" ZK.CSV", "C:\\ ZK.CSV"},
                         {"\xE9t\xE9.csv", "C:\\\xE9T\xE9.CSV"},
                         {"A-B_C!#$.%&'", "C:\\A-B_C!#$.%&'"},
                     });
}

TEST(FileNameRules, CurrentDirectoryIsPutInFrontAndKeepsItsCase) {
  // Only the part taken from the name goes to upper case. The current directory is two levels
  // deep, so two ".." reach the root and a third fails. A name that starts with a separator, even
  // after the drive, ignores the current directory.
  expect_names("\\home\\User", {
                                   {"zk.csv", "C:\\home\\User\\ZK.CSV"},
                                   {"c:zk.csv", "C:\\home\\User\\ZK.CSV"},
                                   {"data\\zk.csv", "C:\\home\\User\\DATA\\ZK.CSV"},
                                   {"\\zk.csv", "C:\\ZK.CSV"},
                                   {"c:/zk.csv", "C:/ZK.CSV"},
                                   {"..\\zk.csv", "C:\\home\\ZK.CSV"},
                                   {"..\\..\\zk.csv", "C:\\ZK.CSV"},
                                   {"..\\..\\..\\zk.csv", "", run::BAD_FILE_NAME},
                                   {".\\zk.csv", "C:\\home\\User\\ZK.CSV"},
                               });
}

TEST(FileNameRules, DotComponents) {
  // A ".." with no directory left to remove fails instead of staying at the root. Any other
  // component that begins with a dot has no base and fails too.
  expect_names("\\", {
                         {".\\ZK.CSV", "C:\\ZK.CSV"},
                         {"DATA\\.\\ZK.CSV", "C:\\DATA\\ZK.CSV"},
                         {"DATA\\..\\ZK.CSV", "C:\\ZK.CSV"},
                         // ".." works on the text: the directory need not exist.
                         {"NOSUCH\\DIR\\..\\..\\ZK.CSV", "C:\\ZK.CSV"},
                         {"A\\B\\..\\C\\ZK.CSV", "C:\\A\\C\\ZK.CSV"},
                         {"..\\ZK.CSV", "", run::BAD_FILE_NAME},
                         {"\\..\\ZK.CSV", "", run::BAD_FILE_NAME},
                         {"DATA\\..\\..\\ZK.CSV", "", run::BAD_FILE_NAME},
                         {".CSV", "", run::BAD_FILE_NAME},
                         {"...", "", run::BAD_FILE_NAME},
                         {"DATA\\.X\\ZK.CSV", "", run::BAD_FILE_NAME},
                     });
}

TEST(FileNameRules, BaseAndExtensionLengths) {
  // Without a dot, bytes 9 to 11 become the extension and the rest is dropped, so LONGDIRECTORY
  // turns into LONGDIRE.CTO; directories follow the same rule. With a dot, a base over 8 bytes
  // fails, while a long extension is cut to 3. A second dot fails.
  expect_names("\\", {
                         {"ABCDEFGH.CSV", "C:\\ABCDEFGH.CSV"},
                         {"ABCDEFGHIJK", "C:\\ABCDEFGH.IJK"},
                         {"ABCDEFGHIJKLMN", "C:\\ABCDEFGH.IJK"},
                         {"ABCDEFGHI", "C:\\ABCDEFGH.I"},
                         {"ZK.CSVX", "C:\\ZK.CSV"},
                         {"ZK.CSVXYZ", "C:\\ZK.CSV"},
                         {"LONGDIRECTORY\\ZK.CSV", "C:\\LONGDIRE.CTO\\ZK.CSV"},
                         {"ABCDEFGHI.CSV", "", run::BAD_FILE_NAME},
                         {"A.B.CSV", "", run::BAD_FILE_NAME},
                         {"ZK.DAT.TXT", "", run::BAD_FILE_NAME},
                         {"ZK.CSV.OLD", "", run::BAD_FILE_NAME},
                         {".TXT", "", run::BAD_FILE_NAME},
                     });
}

// `name` with its byte '#' replaced by `byte`.
std::string with_byte(std::string name, char byte) {
  // The name must contain a '#', because the result of find is used as an index unchecked.
  name[name.find('#')] = byte;
  return name;
}

TEST(FileNameRules, RefusedBytes) {
  std::vector<NameCase> cases;
  // The s suffix makes the loop run over a std::string, which leaves out the literal's closing
  // zero. Zero is tried with the control bytes below.
  for (const char refused : "\"+,:;<=>[]|*?"s) {
    cases.push_back({with_byte("ZK#X.CSV", refused), "", run::BAD_FILE_NAME});
    cases.push_back({with_byte("ZK.C#V", refused), "", run::BAD_FILE_NAME});
  }
  for (int control = 0; control < 32; ++control) {
    cases.push_back({with_byte("Z#K", static_cast<char>(control)), "", run::BAD_FILE_NAME});
  }
  cases.push_back({"DATA\\Z*\\ZK.CSV", "", run::BAD_FILE_NAME});
  cases.push_back({"C:ZK:CSV", "", run::BAD_FILE_NAME});
  expect_names("\\", cases);
}

TEST(FileNameRules, RefusedBytesInsideDroppedExtensionBytesStillFail) {
  // Bytes that would be cut off are still checked: "ZK.CSVX" passes with its X dropped, but
  // "ZK.CSVX?" fails.
  expect_names("\\", {
                         {"ZK.CSV*", "", run::BAD_FILE_NAME},
                         {"ZK.CSVX?", "", run::BAD_FILE_NAME},
                         {"ABCDEFGHIJK*", "", run::BAD_FILE_NAME},
                         {"ZK.CSV.X", "", run::BAD_FILE_NAME},
                     });
}

TEST(FileNameRules, EmptyNameAndDrives) {
  // An empty name has a number of its own, different from that of a malformed one. The drive
  // letters are refused in either case and with or without a directory.
  expect_names("\\", {
                         {"", "", run::BAD_FILE_NAME_OR_NUMBER},
                         {"D:ZK.CSV", "", run::DEVICE_UNAVAILABLE},
                         {"d:\\ZK.CSV", "", run::DEVICE_UNAVAILABLE},
                         {"A:ZK.CSV", "", run::DEVICE_UNAVAILABLE},
                     });
}

TEST(FileNameRules, CurrentDirectoryThatCannotBeObtainedFailsWith68) {
  FaultFileSystem fs;
  // The name gives no directory, so the current one is needed, and failing to get it fails the
  // whole call.
  fs.current_fails = true;
  EXPECT_EQ(failure_number([&] { normalize_file_name("ZK.CSV", fs, run::CallSite::current()); }),
            run::DEVICE_UNAVAILABLE);
}

// "\ABCDEFGH" thirteen times: 117 bytes.
std::string thirteen_directories() {
  std::string text;
  for (int i = 0; i < 13; ++i) text += "\\ABCDEFGH";
  return text;
}

TEST(FileNameRules, PathLimitCountsTheWholePath) {
  const std::string directories = thirteen_directories();
  // "C:" + 117 + "\ABCDEF.GH" is 129 bytes.
  expect_names("\\", {
                         {directories + "\\ABCDEF.GH", "C:" + directories + "\\ABCDEF.GH"},
                         {directories + "\\ABCDEF.GHI", "", run::BAD_FILE_NAME},
                         {"C:" + directories + "\\ABCDEF.GH", "C:" + directories + "\\ABCDEF.GH"},
                         {"C:" + directories + "\\ABCDEF.GHI", "", run::BAD_FILE_NAME},
                     });
  // The limit applies to the finished path, not to the name as typed: these short names reach 129
  // or 130 bytes once the directory is in front.
  expect_names(directories, {
                                {"ABCDEF.GH", "C:" + directories + "\\ABCDEF.GH"},
                                {"abcdef.gh", "C:" + directories + "\\ABCDEF.GH"},
                                {"ABCDEF.GHI", "", run::BAD_FILE_NAME},
                                {"C:ABCDEF.GHI", "", run::BAD_FILE_NAME},
                            });
}

// A file system of the host's own paths is handed every name as it is given: no drive, no case,
// no 8.3 shape, no limit of 129 bytes; only what is no path at all is refused.
TEST(FileSystemPath, TakesTheHostsNamesAsTheyAreGiven) {
  // At 309 bytes this is far beyond the limit that the other path style sets.
  const std::string long_path = "data/" + std::string(300, 'x') + ".csv";
  const std::vector<NameCase> cases = {
      {"zk.csv", "zk.csv"},
      {"FundPrices2008.csv", "FundPrices2008.csv"},
      {"data/Zk.Download.CSV", "data/Zk.Download.CSV"},
      {"../up/zk", "../up/zk"},
      {"/abs/zk.csv", "/abs/zk.csv"},
      {"C:\\ZK.CSV", "C:\\ZK.CSV"},
      {"a+b,c;d=e.csv", "a+b,c;d=e.csv"},
      {long_path, long_path},
      {"", "", run::BAD_FILE_NAME_OR_NUMBER},
      {"zk\0.csv"s, "", run::BAD_FILE_NAME},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    FaultFileSystem fs;
    fs.style = platform::PathStyle::host;
    // If the current directory were asked for, the rows that expect success would fail.
    fs.current_fails = true;  // never asked
    std::string path;
    EXPECT_EQ(
        failure_number([&] { path = file_system_path(c.name, fs, run::CallSite::current()); }),
        c.failure);
    if (c.failure == 0) {
      EXPECT_EQ(path, c.path);
    }
  }
}

TEST(FileSystemPath, PutsNamesForADosFileSystemThroughTheFileNameRules) {
  FaultFileSystem fs;
  fs.current = "\\DATA";
  // From \DATA the names give C:\DATA\ZK.CSV, C:\PRICES.CSV and C:\DATA\SUB/ZK. Comparing with
  // normalize_file_name ties the two functions together without repeating its rules.
  for (const std::string name : {"zk.csv", "..\\prices.csv", "sub/ZK"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(file_system_path(name, fs, run::CallSite::current()),
              normalize_file_name(name, fs, run::CallSite::current()));
  }
  // Two dots are refused here, while the host style above accepts them in "data/Zk.Download.CSV".
  EXPECT_EQ(failure_number([&] { file_system_path("A.B.CSV", fs, run::CallSite::current()); }),
            run::BAD_FILE_NAME);
}

}  // namespace
}  // namespace de103::datafile
