// The host side of the DOS paths, on the real file system in a fresh temporary folder: how a
// normalised path finds its host entry, and what the POSIX file system refuses.

#include "platform/posix/host_lookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/host_file_system.h"

namespace de103::platform {
namespace {

namespace fs = std::filesystem;

// Owns one fresh temporary folder for a test, so that tests share no entries. host() and dos()
// name the same place in the two notations: a test makes an entry by its host name, looks it up by
// its DOS path and compares the result with the host name again.
class HostFolder {
 public:
  HostFolder() {
    std::string pattern = (fs::temp_directory_path() / "de103-host-XXXXXX").string();
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and the
    // real path can be read from it only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~HostFolder() {
    // Given an error_code, remove_all reports a file system error there instead of throwing; an
    // exception leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Two objects with the same path would each remove the folder, the first while the other may
  // still be using it.
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

  // The host path of an entry.
  std::string host(const std::string& relative) const { return (path_ / relative).string(); }

  // The DOS path of the folder, its case kept, followed by `rest` ("\NAME" or "").
  std::string dos(const std::string& rest) const {
    // A folder /tmp/de103-host-AbC123 becomes C:\tmp\de103-host-AbC123. The slashes are turned
    // before `rest` is added, so `rest` reaches the lookup exactly as the test wrote it.
    std::string path = "C:" + path_.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path + rest;
  }

  void file(const std::string& relative, const std::string& bytes = "") const {
    std::ofstream out(path_ / relative, std::ios::binary);
    out << bytes;
    // This one check also catches a file that could not be opened, because a failed opening
    // already leaves the stream in its failed state.
    if (!out) throw std::runtime_error("cannot write " + relative);
  }
  // Makes the folders on the way as well, so "Data/Sub" needs one call.
  void folder(const std::string& relative) const { fs::create_directories(path_ / relative); }

 private:
  fs::path path_;
};

// Files are made in the reverse of the expected order, so that no order of creation or of the
// directory's listing can make a lookup pass by chance.
void files_in_reverse(const HostFolder& dir, std::vector<std::string> names) {
  // Sorting through reverse iterators puts the greatest name first: zk.csv, then zK.csv, then
  // Zk.csv, which is the one expected. The host file system must tell case apart, or these three
  // names would fall on a single file.
  std::sort(names.rbegin(), names.rend());
  for (const auto& name : names) dir.file(name, name);
}

struct LookupCase {
  const char* name;
  std::vector<std::string> entries;
  const char* component;  // as it stands in the normalised path
  const char* found;      // the host entry, "" when none
};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheEntryByTheHostRules) {
  const LookupCase& c = GetParam();
  HostFolder dir;
  files_in_reverse(dir, c.entries);

  const HostLocation location = locate(dir.dos(std::string("\\") + c.component));

  EXPECT_EQ(location.refusal, Refusal::none);
  // Finding nothing is no refusal. The location then carries the component as written, under the
  // folder that was found, which is the path a new file would get.
  if (*c.found == '\0') {
    EXPECT_FALSE(location.exists);
    EXPECT_EQ(location.host_path, dir.host(c.component));
  } else {
    EXPECT_TRUE(location.exists);
    EXPECT_EQ(location.host_path, dir.host(c.found));
  }
}

// The alias cases turn on the stem before "~1", compared without regard to case with the start of
// the base. For FUNDPR~1.CSV, "Fundprice" has nine bytes and matches, while "FUNDPRIC" with eight
// does not. "FundPr.ices2008.csv" matches only because its base runs to the last point; cut at the
// first, the base would be the six bytes "FundPr".
INSTANTIATE_TEST_SUITE_P(
    Entries, Lookup,
    ::testing::Values(
        LookupCase{"ExactNameWins", {"Zk.csv", "ZK.CSV", "zk.csv"}, "ZK.CSV", "ZK.CSV"},
        LookupCase{"ExactNameWinsInLowerCaseToo", {"ZK.CSV", "zk.csv"}, "zk.csv", "zk.csv"},
        // 'Z' (5Ah) sorts before 'z' (7Ah).
        LookupCase{"FirstCaseInsensitiveMatchInByteOrder",
                   {"zk.csv", "zK.csv", "Zk.csv"},
                   "ZK.CSV",
                   "Zk.csv"},
        LookupCase{
            "AliasFindsTheLongName", {"FundPrices2008.csv"}, "FUNDPR~1.CSV", "FundPrices2008.csv"},
        LookupCase{"AliasTakesTheFirstLongNameInByteOrder",
                   {"fundprices2007.csv", "FundPrices2009.csv", "FundPrices2008.csv"},
                   "FUNDPR~1.CSV",
                   "FundPrices2008.csv"},
        LookupCase{"AliasNeedsABaseLongerThanEightBytes",
                   {"FUNDPRIC.CSV", "FundPr.csv"},
                   "FUNDPR~1.CSV",
                   ""},
        LookupCase{
            "AliasTakesAStemOfNineBytes", {"Fundprice.csv"}, "FUNDPR~1.CSV", "Fundprice.csv"},
        LookupCase{"AliasNeedsTheExtension", {"FundPrices2008.txt"}, "FUNDPR~1.CSV", ""},
        LookupCase{"AliasExtensionIsAPrefix",
                   {"FundPrices2008.csvx"},
                   "FUNDPR~1.CSV",
                   "FundPrices2008.csvx"},
        // Base and extension are split at the last point.
        LookupCase{"AliasSplitsAtTheLastPoint",
                   {"FundPr.ices2008.csv"},
                   "FUNDPR~1.CSV",
                   "FundPr.ices2008.csv"},
        LookupCase{"AnEntryNamedLikeTheAliasWins",
                   {"FundPrices2008.csv", "fundpr~1.csv"},
                   "FUNDPR~1.CSV",
                   "fundpr~1.csv"},
        LookupCase{
            "AliasOfAShortStem", {"ABCDEFGHI.CSV", "Abcdefghij.csv"}, "A~1.CSV", "ABCDEFGHI.CSV"},
        LookupCase{"MissingFileIsCreatedUnderTheNameAsWritten", {"zk.csv"}, "ZK.TXT", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every case here ends in an entry that exists, so `found` is never empty, unlike in LookupCase.
struct LongNameCase {
  const char* name;
  std::vector<std::string> entries;
  const char* component;
  const char* long_name;  // as typed, upper-cased
  const char* found;
};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const LongNameCase& c, std::ostream* os) {
  *os << c.name;
}

class LongNameLookup : public ::testing::TestWithParam<LongNameCase> {};

// The long name goes in as a second argument beside the alias. It is a preference and not a
// demand: when it cannot be used, the lookup still succeeds through the alias.
TEST_P(LongNameLookup, TakesTheTypedLongNameBeforeTheAliasRules) {
  const LongNameCase& c = GetParam();
  HostFolder dir;
  files_in_reverse(dir, c.entries);

  const HostLocation location = locate(dir.dos(std::string("\\") + c.component), c.long_name);

  EXPECT_EQ(location.refusal, Refusal::none);
  EXPECT_TRUE(location.exists);
  EXPECT_EQ(location.host_path, dir.host(c.found));
}

// In the first case '-' (2Dh) sorts before '.' (2Eh), so the alias alone would lead to
// constituents-financials.csv; only the typed name picks constituents.csv. In
// LongNameTheAliasDoesNotMatch the file of that name is there, but its extension is "old" and the
// alias asks for "CSV", so it is passed over.
INSTANTIATE_TEST_SUITE_P(
    Entries, LongNameLookup,
    ::testing::Values(LongNameCase{"BeforeAnEarlierLongName",
                                   {"constituents-financials.csv", "constituents.csv"},
                                   "CONSTI~1.CSV",
                                   "CONSTITUENTS.CSV",
                                   "constituents.csv"},
                      LongNameCase{"ExactNameFirst",
                                   {"Constituents.csv", "CONSTITUENTS.CSV"},
                                   "CONSTI~1.CSV",
                                   "CONSTITUENTS.CSV",
                                   "CONSTITUENTS.CSV"},
                      LongNameCase{"FirstCaseInsensitiveMatch",
                                   {"constituents.csv", "Constituents.csv"},
                                   "CONSTI~1.CSV",
                                   "CONSTITUENTS.CSV",
                                   "Constituents.csv"},
                      LongNameCase{"BeforeAnEntryNamedLikeTheAlias",
                                   {"CONSTI~1.CSV", "constituents.csv"},
                                   "CONSTI~1.CSV",
                                   "CONSTITUENTS.CSV",
                                   "constituents.csv"},
                      // Where the typed name is not there, or the alias does not match it, the
                      // rules of before decide.
                      LongNameCase{"MissingLongName",
                                   {"constituents-financials.csv"},
                                   "CONSTI~1.CSV",
                                   "CONSTITUENTS.CSV",
                                   "constituents-financials.csv"},
                      LongNameCase{"LongNameTheAliasDoesNotMatch",
                                   {"constituents-financials.csv", "constituents.csv.old"},
                                   "CONSTI~1.CSV",
                                   "CONSTITUENTS.CSV.OLD",
                                   "constituents-financials.csv"},
                      LongNameCase{"LongNameWithASlash",
                                   {"constituents-financials.csv"},
                                   "CONSTI~1.CSV",
                                   "CONSTITUENTS/../X.CSV",
                                   "constituents-financials.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lookup, FollowsFoldersFoundWithoutRegardToCase) {
  HostFolder dir;
  dir.folder("Data/Sub");
  dir.file("Data/Sub/zk.csv");

  const HostLocation found = locate(dir.dos("\\DATA\\SUB\\ZK.CSV"));
  EXPECT_EQ(found.refusal, Refusal::none);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.host_path, dir.host("Data/Sub/zk.csv"));

  // The folders take the case they have on the host, while the missing last name keeps the case it
  // was asked for in.
  const HostLocation to_create = locate(dir.dos("\\DATA\\SUB\\ZK.TXT"));
  EXPECT_EQ(to_create.refusal, Refusal::none);
  EXPECT_FALSE(to_create.exists);
  EXPECT_EQ(to_create.host_path, dir.host("Data/Sub/ZK.TXT"));
}

// Only the last component may be missing without a refusal; a gap anywhere before it is one,
// whether one folder is missing or two.
TEST(Lookup, MissingFolderOnTheWayIsPathNotFound) {
  HostFolder dir;
  dir.file("zk.csv");

  EXPECT_EQ(locate(dir.dos("\\NODIR\\ZK.CSV")).refusal, Refusal::path_not_found);
  EXPECT_EQ(locate(dir.dos("\\NODIR\\DEEPER\\ZK.CSV")).refusal, Refusal::path_not_found);
  // A file where a folder should be.
  EXPECT_EQ(locate(dir.dos("\\ZK.CSV\\ZK.TXT")).refusal, Refusal::path_not_found);
}

// --- What the POSIX file system refuses -----------------------------------------------------

TEST(HostFileSystem, RefusesToReadOrWriteAFolder) {
  // The folders bear names that look like files, so the lookup succeeds and the kind of the entry
  // has to decide. POSIX open() accepts a directory for reading, so that case does not fail by
  // itself.
  const struct {
    const char* folder;
    const char* path;
    bool write;
  } cases[] = {
      {"sub.csv", "\\SUB.CSV", false},
      {"zk.txt", "\\ZK.TXT", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HostFolder dir;
    dir.folder(c.folder);
    HostFileSystem files;

    const OpenResult opened =
        c.write ? files.open_write(dir.dos(c.path)) : files.open_read(dir.dos(c.path));

    EXPECT_EQ(opened.refusal, Refusal::access_denied);
    // Reached with an open handle only when the expectation above has failed, since EXPECT lets
    // the test go on.
    if (opened.refusal == Refusal::none) files.close(opened.handle);
  }
}

// On POSIX a plain opening of a FIFO for reading waits until some writer opens it, which could be
// for ever.
TEST(HostFileSystem, RefusesAFifoWithoutBlocking) {
  HostFolder dir;
  const std::string fifo = dir.host("fifo.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  HostFileSystem files;

  // The async policy forces a thread of its own. A deferred call would not start until get(), and
  // wait_for would never report it ready.
  auto opening =
      std::async(std::launch::async, [&] { return files.open_read(dir.dos("\\FIFO.CSV")); });
  if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // The open hangs waiting for a writer: give it one so that the thread can end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // The writer's end is closed only after get() has returned, so that it is there until the
    // reader's opening is over. Leaving without this would hang too, as the destructor of a future
    // from std::async waits for its thread.
    const OpenResult late = opening.get();
    if (writer >= 0) ::close(writer);
    if (late.refusal == Refusal::none) files.close(late.handle);
    // FAIL returns from the test, so the get() below is not reached; a future gives its result
    // only once.
    FAIL() << "opening a FIFO for reading blocked";
  }
  const OpenResult opened = opening.get();
  EXPECT_EQ(opened.refusal, Refusal::access_denied);
  if (opened.refusal == Refusal::none) files.close(opened.handle);
}

// Opening for writing does not make a missing file; that is left to create_empty, which in turn
// does not make a missing folder.
TEST(HostFileSystem, TellsMissingFilesFromMissingFolders) {
  HostFolder dir;
  HostFileSystem files;

  EXPECT_EQ(files.open_read(dir.dos("\\ZK.CSV")).refusal, Refusal::file_not_found);
  EXPECT_EQ(files.open_write(dir.dos("\\ZK.TXT")).refusal, Refusal::file_not_found);
  EXPECT_EQ(files.open_read(dir.dos("\\NODIR\\ZK.CSV")).refusal, Refusal::path_not_found);
  EXPECT_EQ(files.create_empty(dir.dos("\\NODIR\\ZK.TXT")), Refusal::path_not_found);
}

TEST(HostFileSystem, ReadsTheFileFoundWithoutRegardToCase) {
  HostFolder dir;
  dir.file("zk.csv", "a,b\r\n");
  HostFileSystem files;

  const OpenResult opened = files.open_read(dir.dos("\\ZK.CSV"));
  ASSERT_EQ(opened.refusal, Refusal::none);
  char buffer[16];
  // The buffer of 16 bytes has room for more than the file's five, so one read brings everything
  // and the next reports the end by a count of 0, not by a refusal.
  const TransferResult first = files.read(opened.handle, buffer, sizeof buffer);
  EXPECT_EQ(first.refusal, Refusal::none);
  EXPECT_EQ(std::string(buffer, first.count), "a,b\r\n");
  EXPECT_EQ(files.read(opened.handle, buffer, sizeof buffer).count, 0u);
  EXPECT_EQ(files.close(opened.handle), Refusal::none);
}

// flock locks belong to the opening and not to the process, so a second descriptor in this same
// test can play the other program.
TEST(HostFileSystem, LockOfAnotherHolderIsASharingViolation) {
  HostFolder dir;
  dir.file("zk.csv", "a\r\n");
  const int holder = ::open(dir.host("zk.csv").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  HostFileSystem files;

  ASSERT_EQ(::flock(holder, LOCK_SH | LOCK_NB), 0);
  const OpenResult reading = files.open_read(dir.dos("\\ZK.CSV"));
  EXPECT_EQ(reading.refusal, Refusal::none) << "readers share";
  // The reader must be closed before the holder asks for the exclusive lock below, which a shared
  // lock still held by this handle would refuse.
  if (reading.refusal == Refusal::none) files.close(reading.handle);
  EXPECT_EQ(files.open_write(dir.dos("\\ZK.CSV")).refusal, Refusal::sharing_violation);

  // A second flock on the same descriptor converts its shared lock to an exclusive one, which now
  // keeps readers out as well. LOCK_NB makes a conflict fail at once instead of stopping the test.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(files.open_read(dir.dos("\\ZK.CSV")).refusal, Refusal::sharing_violation);
  ::close(holder);
}

}  // namespace
}  // namespace de103::platform
