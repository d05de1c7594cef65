// The Win32 file system on the real disk, in a fresh folder of the system's temporary folder:
// opening, creating, writing and cutting, what it refuses and as what, the "~1" aliases, the
// identity of a file under two names, and reads in place beside the plain reads. What differs
// from the POSIX file system by design stands in host_by_design_test.cpp.

#include "platform/host_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/lcg.h"
#include "support/win32/host_folder.h"

namespace de103::platform {
namespace {

// Runs HostFileSystem against real files and checks the results from both sides. A test usually
// lays out files through dir by their wide names, works on them through files by the DOS paths
// that dir.dos builds, and then looks at the contents again through dir or the Win32 calls. Each
// test gets a fresh pair of the two objects, so nothing carries over between tests. Refusals runs
// one body over a table of conditions, and the last test makes a second file system that takes
// host paths instead of DOS paths.
class WinFiles : public ::testing::Test {
 protected:
  // The whole file, read with plain reads.
  std::string read_all(FileHandle handle) {
    std::string bytes;
    // Smaller than some files might be, so the loop gathers the contents over several reads.
    char buffer[100];
    for (;;) {
      const TransferResult got = files.read(handle, buffer, sizeof buffer);
      EXPECT_EQ(got.refusal, Refusal::none);
      // A count of 0 without a refusal is the end of the file. A refusal ends the loop as well, or
      // a read that keeps failing would never let the test finish. The handle stays open for the
      // caller to close.
      if (got.count == 0 || got.refusal != Refusal::none) return bytes;
      bytes.append(buffer, got.count);
    }
  }
  // The contents of the file that a DOS path opens for reading; nullopt when it is refused.
  std::optional<std::string> read_file(const std::string& path) {
    const OpenResult opened = files.open_read(path);
    if (opened.refusal != Refusal::none) return std::nullopt;
    std::string bytes = read_all(opened.handle);
    EXPECT_EQ(files.close(opened.handle), Refusal::none);
    return bytes;
  }

  // Declared before files, so the folder is made first and destroyed last.
  HostFolder dir;
  HostFileSystem files;
};

TEST_F(WinFiles, ReadsAFileFoundWithoutRegardToCase) {
  dir.file(L"zk.csv", "a,b\r\n");

  const OpenResult opened = files.open_read(dir.dos("\\ZK.CSV"));
  ASSERT_EQ(opened.refusal, Refusal::none);
  char buffer[16];
  const TransferResult first = files.read(opened.handle, buffer, sizeof buffer);
  EXPECT_EQ(first.refusal, Refusal::none);
  EXPECT_EQ(std::string(buffer, first.count), "a,b\r\n");
  // The end of the file is no error: the read gives 0 bytes and Refusal::none.
  const TransferResult end = files.read(opened.handle, buffer, sizeof buffer);
  EXPECT_EQ(end.count, 0u);
  EXPECT_EQ(end.refusal, Refusal::none);
  EXPECT_EQ(files.close(opened.handle), Refusal::none);
  // Slashes stand for backslashes.
  EXPECT_EQ(read_file(dir.dos("/zk.csv")), "a,b\r\n");
}

TEST_F(WinFiles, CreatesWritesAndCutsAFile) {
  // Opening for writing never makes the file, so create_empty has to come first.
  EXPECT_EQ(files.open_write(dir.dos("\\ZK.TXT")).refusal, Refusal::file_not_found);
  ASSERT_EQ(files.create_empty(dir.dos("\\ZK.TXT")), Refusal::none);
  EXPECT_EQ(dir.contents(L"ZK.TXT"), "");
  // Once more on the file that is there now.
  EXPECT_EQ(files.create_empty(dir.dos("\\ZK.TXT")), Refusal::none);

  const OpenResult opened = files.open_write(dir.dos("\\ZK.TXT"));
  ASSERT_EQ(opened.refusal, Refusal::none);
  // More than 65,535 bytes, so a count kept in 16 bits could not report the whole write.
  const std::string long_text(70000, 'x');
  const TransferResult put = files.write(opened.handle, long_text.data(), long_text.size());
  EXPECT_EQ(put.count, long_text.size());
  EXPECT_EQ(put.refusal, Refusal::none);
  // The cut must also take the position back to 0. Were it left at 70000, the next four bytes
  // would land there and the file would be 70004 bytes long instead of holding just "ab\r\n".
  EXPECT_EQ(files.truncate(opened.handle), Refusal::none);
  EXPECT_EQ(files.write(opened.handle, "ab\r\n", 4).count, 4u);
  EXPECT_EQ(files.close(opened.handle), Refusal::none);
  EXPECT_EQ(dir.contents(L"ZK.TXT"), "ab\r\n");

  // An existing file is opened for writing without being cut.
  dir.file(L"old.txt", "old contents");
  const OpenResult old = files.open_write(dir.dos("\\OLD.TXT"));
  ASSERT_EQ(old.refusal, Refusal::none);
  // The write starts at offset 0 and covers three bytes, so "old contents" becomes "new contents";
  // the tail shows that the open did not cut the file.
  EXPECT_EQ(files.write(old.handle, "new", 3).count, 3u);
  EXPECT_EQ(files.close(old.handle), Refusal::none);
  EXPECT_EQ(dir.contents(L"old.txt"), "new contents");
}

enum class Operation { read, write, create };

struct RefusalCase {
  const char* name;
  const char* rest;  // the path in the folder
  Operation operation;
  Refusal refusal;
  // Another open of zk.csv that is held while the operation is tried; none when 0.
  DWORD holder_access = 0;
  // Has a meaning only beside a holder; 0 then means that the holder shares the file with nobody.
  DWORD holder_share = 0;
};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

// WinFiles is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Refusals : public WinFiles, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, TellTheKindOfTheRefusal) {
  const RefusalCase& c = GetParam();
  // Both entries are made for every row, whether its path uses them or not, so that a row about a
  // missing name is tried in a folder that is not empty.
  dir.file(L"zk.csv", "a\r\n");
  dir.folder(L"sub.csv");
  HANDLE holder = INVALID_HANDLE_VALUE;
  if (c.holder_access != 0) {
    // Opened by the system call itself, because the row chooses an access and a share mode that
    // the file system's own opens do not offer as arguments.
    holder = ::CreateFileW(dir.wide(L"zk.csv").c_str(), c.holder_access, c.holder_share, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  }
  const std::string path = dir.dos(c.rest);

  Refusal refusal = Refusal::none;
  switch (c.operation) {
    case Operation::read:
    case Operation::write: {
      const OpenResult opened =
          c.operation == Operation::read ? files.open_read(path) : files.open_write(path);
      refusal = opened.refusal;
      // Rows that expect a refusal may still get a handle when the check fails, and it must not
      // stay open.
      if (opened.refusal == Refusal::none) files.close(opened.handle);
      break;
    }
    case Operation::create:
      refusal = files.create_empty(path);
      break;
  }
  EXPECT_EQ(refusal, c.refusal);
  // Closed only after the operation, since the conflict lasts no longer than the holder's handle.
  if (holder != INVALID_HANDLE_VALUE) ::CloseHandle(holder);
}

constexpr DWORD READ_SHARED = FILE_SHARE_READ;
// Even a holder that shares this much is in the way of a second open: Win32 also checks the
// holder's access against the share mode of the new open. That is why WriterBesideAWriter expects
// a sharing violation.
constexpr DWORD ANY_SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The kinds depend on which part of the path fails: a missing last name is file_not_found, a
// missing folder or a file used as one is path_not_found. A device name comes before both, so
// "\NODIR\AUX" is access_denied although NODIR is missing. The case's name becomes part of the
// test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Conditions, Refusals,
    ::testing::Values(
        RefusalCase{"MissingFileToRead", "\\NEW.CSV", Operation::read, Refusal::file_not_found},
        RefusalCase{"MissingFileToWrite", "\\NEW.TXT", Operation::write, Refusal::file_not_found},
        RefusalCase{"MissingFolderToRead", "\\NODIR\\ZK.CSV", Operation::read,
                    Refusal::path_not_found},
        RefusalCase{"MissingFoldersToRead", "\\NODIR\\DEEPER\\ZK.CSV", Operation::read,
                    Refusal::path_not_found},
        RefusalCase{"MissingFolderToWrite", "\\NODIR\\ZK.TXT", Operation::write,
                    Refusal::path_not_found},
        RefusalCase{"MissingFolderToCreate", "\\NODIR\\ZK.TXT", Operation::create,
                    Refusal::path_not_found},
        RefusalCase{"FileForAFolder", "\\ZK.CSV\\ZK.TXT", Operation::read, Refusal::path_not_found},
        RefusalCase{"FolderToRead", "\\SUB.CSV", Operation::read, Refusal::access_denied},
        RefusalCase{"FolderToWrite", "\\SUB.CSV", Operation::write, Refusal::access_denied},
        // The names of devices, whatever the folder, refused before any open.
        RefusalCase{"NulToRead", "\\NUL", Operation::read, Refusal::access_denied},
        RefusalCase{"NulWithAnExtension", "\\NUL.CSV", Operation::read, Refusal::access_denied},
        RefusalCase{"ConToWrite", "\\CON.TXT", Operation::write, Refusal::access_denied},
        RefusalCase{"ConToCreate", "\\CON.TXT", Operation::create, Refusal::access_denied},
        RefusalCase{"AuxInAFolderThatIsMissing", "\\NODIR\\AUX", Operation::read,
                    Refusal::access_denied},
        RefusalCase{"Com1ToCreate", "\\COM1.TXT", Operation::create, Refusal::access_denied},
        RefusalCase{"Lpt1ToRead", "\\LPT1", Operation::read, Refusal::access_denied},
        RefusalCase{"ConsoleInput", "\\CONIN$", Operation::read, Refusal::access_denied},
        // Code page 437's superscript two: COM2 to the system.
        RefusalCase{"Com2InSuperscript", "\\COM\xFD", Operation::read, Refusal::access_denied},
        // Another holder of zk.csv.
        RefusalCase{"ReaderBesideAReader", "\\ZK.CSV", Operation::read, Refusal::none, GENERIC_READ,
                    READ_SHARED},
        RefusalCase{"WriterBesideAReader", "\\ZK.CSV", Operation::write, Refusal::sharing_violation,
                    GENERIC_READ, READ_SHARED},
        RefusalCase{"ReaderBesideAWriter", "\\ZK.CSV", Operation::read, Refusal::sharing_violation,
                    GENERIC_WRITE, 0},
        RefusalCase{"WriterBesideAWriter", "\\ZK.CSV", Operation::write, Refusal::sharing_violation,
                    GENERIC_WRITE, ANY_SHARING},
        RefusalCase{"ReaderBesideAnExclusiveReader", "\\ZK.CSV", Operation::read,
                    Refusal::sharing_violation, GENERIC_READ, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinFiles, RefusesADeviceWithoutOpeningOrCreatingAnything) {
  EXPECT_EQ(files.create_empty(dir.dos("\\NUL.TXT")), Refusal::access_denied);
  EXPECT_EQ(files.identity(dir.dos("\\NUL")), std::nullopt);
  // Nothing was made in the folder.
  WIN32_FIND_DATAW entry;
  // The folder is listed by the system, so an entry made under any name would show.
  const HANDLE search = ::FindFirstFileW(dir.wide(L"*").c_str(), &entry);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::vector<std::wstring> names;
  do {
    // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
    // fetched.
    names.emplace_back(entry.cFileName);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  EXPECT_EQ(names.size(), 2u) << "more than . and ..";
}

// The system takes a DOS path literally: a name with blanks or dots at its end is no other
// name of the file without them, as on POSIX, where no host rewrites a name.
TEST_F(WinFiles, TakesNamesEndingInABlankOrADotAsTheyStand) {
  dir.file(L"zk", "a\r\n");
  dir.file(L"zk.csv", "a\r\n");
  dir.folder(L"sub");
  dir.file(L"sub\\zk.csv", "a\r\n");
  struct Case {
    const char* rest;
    Refusal refusal;
  };
  const Case cases[] = {
      {"\\   ", Refusal::file_not_found},  // the system took it for the folder itself
      {"\\ZK.", Refusal::file_not_found},          {"\\ZK ", Refusal::file_not_found},
      {"\\ZK. ", Refusal::file_not_found},         {"\\ZK.CSV.", Refusal::file_not_found},
      {"\\SUB.\\ZK.CSV", Refusal::path_not_found}, {"\\SUB \\ZK.CSV", Refusal::path_not_found},
      {"\\CON.", Refusal::access_denied},  // still a device's name
      {"\\NUL ", Refusal::access_denied},
  };
  for (const Case& c : cases) {
    const std::string path = dir.dos(c.rest);
    EXPECT_EQ(files.open_read(path).refusal, c.refusal) << c.rest;
    EXPECT_EQ(files.open_write(path).refusal, c.refusal) << c.rest;
    EXPECT_EQ(files.identity(path), std::nullopt) << c.rest;
  }
  // What the rules write stands in the folder under that name, beside the file without it.
  ASSERT_EQ(files.create_empty(dir.dos("\\ZK ")), Refusal::none);
  EXPECT_EQ(dir.contents(L"zk"), "a\r\n");
  EXPECT_NE(files.identity(dir.dos("\\ZK ")), files.identity(dir.dos("\\ZK")));
  // Only the literal form reaches it again: the folder's removal would not.
  EXPECT_TRUE(::DeleteFileW((L"\\\\?\\" + dir.wide(L"zk ")).c_str()));
  // Slashes and doubled separators of the rules' paths still separate components.
  EXPECT_EQ(read_file(dir.dos("/SUB//ZK.CSV")), "a\r\n");
  EXPECT_EQ(read_file(dir.dos("\\ZK.CSV\\")), "a\r\n");
}

TEST_F(WinFiles, RefusesADriveThatDoesNotExist) {
  const DWORD drives = ::GetLogicalDrives();
  // Bit 0 of the mask is A: and bit 25 is Z:. The search runs down from Z, so with A:, C: and Z:
  // present it stops at Y.
  char missing = 'Z';
  while (missing >= 'A' && (drives >> (missing - 'A') & 1) != 0) --missing;
  // With all 26 letters taken the loop ends one below 'A'.
  ASSERT_GE(missing, 'A') << "every drive letter is taken";
  EXPECT_FALSE(files.drive_exists(missing));
  // The file-name rules stop such a name before it is opened; the open itself finds nothing.
  const Refusal refusal = files.open_read(std::string{missing} + ":\\ZK.CSV").refusal;
  // Which of the three errors comes back is left to the system; the test only asks that the drive
  // is not found in some form.
  EXPECT_TRUE(refusal == Refusal::path_not_found || refusal == Refusal::file_not_found ||
              refusal == Refusal::no_such_device)
      << static_cast<int>(refusal);
  EXPECT_FALSE(files.drive_exists('1'));
  // A drive letter has to be in upper case already; it is not folded here as file names are.
  EXPECT_FALSE(files.drive_exists('a'));
}

// On the command line a host path names its drive itself: one that does not exist is told as
// such, however the path is written, before anything is opened.
TEST_F(WinFiles, TellsAMissingDriveOfAHostPath) {
  HostFileSystem host(PathStyle::host);
  const DWORD drives = ::GetLogicalDrives();
  char missing = 'Y';
  while (missing >= 'D' && (drives >> (missing - 'A') & 1) != 0) --missing;
  ASSERT_GE(missing, 'D') << "every drive letter is taken";
  const std::string drive{missing, ':'};
  const std::string lower{static_cast<char>(missing - 'A' + 'a'), ':'};
  for (const std::string& path : {drive + "\\zk.csv", drive + "zk.csv", lower + "/zk.csv",
                                  "\\\\?\\" + drive + "\\zk.csv", drive}) {
    EXPECT_EQ(host.open_read(path).refusal, Refusal::no_such_device) << path;
    EXPECT_EQ(host.open_write(path).refusal, Refusal::no_such_device) << path;
    EXPECT_EQ(host.create_empty(path), Refusal::no_such_device) << path;
    EXPECT_EQ(host.identity(path), std::nullopt) << path;
  }
  // The drive of the folder is there: what is missing on it is told as before.
  const std::string here{dir.drive(), ':'};
  EXPECT_EQ(host.open_read(here + "\\de103-no-such-folder\\zk.csv").refusal,
            Refusal::path_not_found);
}

TEST_F(WinFiles, FindsALongNameByItsAlias) {
  dir.file(L"FundPrices2008.csv", "fund");
  dir.folder(L"LongFolderName");
  dir.file(L"LongFolderName\\zk.csv", "zk");
  // The euro sign, which code page 437 lacks, as the seventh character.
  dir.file(L"Prices\u20AC2008.csv", "euro");

  // The alias is the first six characters in upper case, then "~1" and the extension:
  // FundPrices2008.csv gives FUNDPR~1.CSV. The same holds for a folder in the middle of the path,
  // and the euro sign falls just behind the six characters of PRICES.
  EXPECT_EQ(read_file(dir.dos("\\FUNDPR~1.CSV")), "fund");
  EXPECT_EQ(read_file(dir.dos("\\LONGFO~1\\ZK.CSV")), "zk");
  EXPECT_EQ(read_file(dir.dos("\\PRICES~1.CSV")), "euro");
  // The extension has to match too, since the folder holds FundPrices2008 only as .csv.
  EXPECT_EQ(files.open_read(dir.dos("\\FUNDPR~1.TXT")).refusal, Refusal::file_not_found);
  EXPECT_EQ(files.open_read(dir.dos("\\NODIRE~1\\ZK.CSV")).refusal, Refusal::path_not_found);
}

TEST_F(WinFiles, WritesTheReportOfAnAliasIntoTheFileItNames) {
  dir.file(L"FundPrices2008.txt", "old");

  // The alias has to lead to the existing long name here, or a second file called FUNDPR~1.TXT
  // would appear and the long one would keep "old".
  ASSERT_EQ(files.create_empty(dir.dos("\\FUNDPR~1.TXT")), Refusal::none);
  const OpenResult opened = files.open_write(dir.dos("\\FUNDPR~1.TXT"));
  ASSERT_EQ(opened.refusal, Refusal::none);
  EXPECT_EQ(files.truncate(opened.handle), Refusal::none);
  EXPECT_EQ(files.write(opened.handle, "new", 3).count, 3u);
  EXPECT_EQ(files.close(opened.handle), Refusal::none);
  EXPECT_EQ(dir.contents(L"FundPrices2008.txt"), "new");

  // An alias that matches nothing is a new file's name as it stands.
  ASSERT_EQ(files.create_empty(dir.dos("\\NEWREP~1.TXT")), Refusal::none);
  WIN32_FIND_DATAW entry;
  const HANDLE search = ::FindFirstFileW(dir.wide(L"NEWREP~1.TXT").c_str(), &entry);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  ::FindClose(search);
  // The search can also match a volume's short name, so finding an entry is not enough; cFileName
  // shows that the file itself bears the typed name.
  EXPECT_EQ(std::wstring(entry.cFileName), L"NEWREP~1.TXT");
}

TEST_F(WinFiles, TellsTwoNamesOfOneFile) {
  dir.file(L"zk.csv", "a\r\n");
  // The same contents as zk.csv, so an identity drawn from the contents would fail the test below.
  dir.file(L"other.csv", "a\r\n");
  dir.file(L"FundPrices2008.csv", "fund");
  const std::optional<FileId> id = files.identity(dir.dos("\\ZK.CSV"));
  // Without a value here, the comparisons below could pass by setting one nullopt against another.
  ASSERT_TRUE(id);

  EXPECT_EQ(files.identity(dir.dos("\\zk.csv")), id);
  EXPECT_EQ(files.identity(dir.dos("/ZK.CSV")), id);
  EXPECT_NE(files.identity(dir.dos("\\OTHER.CSV")), id);
  EXPECT_EQ(files.identity(dir.dos("\\MISSING.CSV")), std::nullopt);
  EXPECT_EQ(files.identity(dir.dos("\\FUNDPR~1.CSV")),
            files.identity(dir.dos("\\FundPrices2008.csv")));
  // A hard link is a second name of the same file, so neither name nor path may enter into the
  // identity.
  if (::CreateHardLinkW(dir.wide(L"link.csv").c_str(), dir.wide(L"zk.csv").c_str(), nullptr)) {
    EXPECT_EQ(files.identity(dir.dos("\\LINK.CSV")), id);
  } else {
    ADD_FAILURE() << "no hard link on the temporary folder's volume";
  }

  const OpenResult reading = files.open_read(dir.dos("\\ZK.CSV"));
  ASSERT_EQ(reading.refusal, Refusal::none);
  EXPECT_EQ(files.identity(reading.handle), id);
  EXPECT_EQ(files.close(reading.handle), Refusal::none);
  // A file that the report holds alone is still told.
  const OpenResult writing = files.open_write(dir.dos("\\ZK.CSV"));
  ASSERT_EQ(writing.refusal, Refusal::none);
  // The path is asked while the write handle is open, when another open for reading would meet a
  // sharing violation.
  EXPECT_EQ(files.identity(dir.dos("\\LINK.CSV")), id);
  EXPECT_EQ(files.identity(writing.handle), id);
  EXPECT_EQ(files.close(writing.handle), Refusal::none);
}

// A file whose every byte tells where it stands.
std::string numbered_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The step of 7 repeats after 256 bytes, and i / 251 shifts it so that the next run differs:
  // byte 0 is 0, byte 256 is 1. Data read from a wrong offset therefore shows up in the
  // comparison.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST_F(WinFiles, ReadsInPlaceWithoutMovingThePlainReads) {
  const std::string bytes = numbered_bytes(5000);
  dir.file(L"zk.csv", bytes);
  ASSERT_TRUE(files.positional_reads());
  ASSERT_TRUE(files.transfers_on_any_thread());
  const OpenResult opened = files.open_read(dir.dos("\\ZK.CSV"));
  ASSERT_EQ(opened.refusal, Refusal::none);
  EXPECT_EQ(files.size_of(opened.handle), bytes.size());

  char buffer[64];
  ASSERT_EQ(files.read(opened.handle, buffer, 10).count, 10u);
  EXPECT_EQ(std::string(buffer, 10), bytes.substr(0, 10));
  // The plain reads must give bytes 0 to 9 and then 10 to 19, as if the read at 1000 between them
  // had not happened.
  ASSERT_EQ(files.read_at(opened.handle, 1000, buffer, 10).count, 10u);
  EXPECT_EQ(std::string(buffer, 10), bytes.substr(1000, 10));
  ASSERT_EQ(files.read(opened.handle, buffer, 10).count, 10u);
  EXPECT_EQ(std::string(buffer, 10), bytes.substr(10, 10));

  // Starts at 4995 of 5000 and asks for 10 bytes, so 5 come back; a short count at the end is no
  // refusal.
  const TransferResult tail = files.read_at(opened.handle, bytes.size() - 5, buffer, 10);
  EXPECT_EQ(tail.count, 5u);
  EXPECT_EQ(tail.refusal, Refusal::none);
  const TransferResult behind = files.read_at(opened.handle, bytes.size() + 100, buffer, 10);
  EXPECT_EQ(behind.count, 0u);
  EXPECT_EQ(behind.refusal, Refusal::none);
  // Adding the 10 bytes to this offset wraps round in 64 bits to 5, which lies inside the file; an
  // end worked out that way must not lead to bytes being returned.
  EXPECT_EQ(files.read_at(opened.handle, UINT64_MAX - 4, buffer, 10).count, 0u);
  EXPECT_EQ(files.close(opened.handle), Refusal::none);
}

TEST_F(WinFiles, ReadsInPlaceOnThreadsBesideThePlainReads) {
  const std::string bytes = numbered_bytes((3 << 20) + 123);
  dir.file(L"zk.csv", bytes);
  const OpenResult opened = files.open_read(dir.dos("\\ZK.CSV"));
  ASSERT_EQ(opened.refusal, Refusal::none);
  const FileHandle handle = opened.handle;

  // The threads only count what goes wrong, and the checks are made on the test's own thread after
  // the joins.
  std::atomic<int> wrong{0};
  std::string plain;
  std::thread plain_reads([&] {
    // The odd size makes the plain reads drift across the 4096-byte boundaries instead of keeping
    // to them.
    std::vector<char> buffer(4096 + 7);
    for (;;) {
      const TransferResult got = files.read(handle, buffer.data(), buffer.size());
      if (got.refusal != Refusal::none) ++wrong;
      if (got.count == 0 || got.refusal != Refusal::none) return;
      plain.append(buffer.data(), got.count);
    }
  });
  std::vector<std::thread> in_place;
  for (int seed = 1; seed <= 3; ++seed) {
    // The seed is captured by value because the loop changes it while the threads run; the rest is
    // shared by reference and outlives them, as they are joined below.
    in_place.emplace_back([&, seed] {
      testing::Lcg random(static_cast<std::uint64_t>(seed));
      std::vector<char> buffer(8192);
      for (int i = 0; i < 300; ++i) {
        const std::uint64_t offset = random.below(bytes.size());
        const std::size_t size = 1 + random.below(buffer.size());
        const TransferResult got = files.read_at(handle, offset, buffer.data(), size);
        // A read near the end is cut short: at offset 3145800 of 3145851 bytes a request for 100
        // gives 51. The subtraction needs an offset within the file.
        const std::size_t expected = std::min<std::size_t>(size, bytes.size() - offset);
        if (got.refusal != Refusal::none || got.count != expected ||
            std::string_view(buffer.data(), got.count) != bytes.substr(offset, got.count)) {
          ++wrong;
        }
      }
    });
  }
  plain_reads.join();
  // All threads must be done before plain is compared and the handle is closed, since they use
  // both without a lock.
  for (std::thread& thread : in_place) thread.join();

  EXPECT_EQ(wrong.load(), 0);
  // Compared inside EXPECT_TRUE so that a failure prints the length and not three megabytes of
  // bytes.
  EXPECT_TRUE(plain == bytes) << "the plain reads gave " << plain.size() << " bytes";
  EXPECT_EQ(files.close(handle), Refusal::none);
}

TEST_F(WinFiles, TakesHostPathsAsUtf8FromTheWorkingDirectory) {
  HostFileSystem host(PathStyle::host);
  ASSERT_EQ(host.path_style(), PathStyle::host);
  dir.folder(L"data");
  dir.file(L"data\\Fund\u00E9 prices 2008.csv", "accent");
  // The relative paths below start from the working directory, which belongs to the whole process
  // and not to host.
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.wide().c_str()));

  const OpenResult opened = host.open_read("data/Fund\xC3\xA9 prices 2008.csv");
  ASSERT_EQ(opened.refusal, Refusal::none);
  char buffer[16];
  EXPECT_EQ(host.read(opened.handle, buffer, sizeof buffer).count, 6u);
  EXPECT_EQ(host.close(opened.handle), Refusal::none);
  // The same name in code page 437 is no UTF-8.
  EXPECT_EQ(host.open_read("data\\Fund\x82 prices 2008.csv").refusal, Refusal::other);

  ASSERT_EQ(host.create_empty("data\\Report 2008.TXT"), Refusal::none);
  EXPECT_EQ(dir.contents(L"data\\Report 2008.TXT"), "");
  EXPECT_EQ(host.create_empty("missing\\zk.TXT"), Refusal::path_not_found);
  EXPECT_EQ(host.open_read("data\\missing.csv").refusal, Refusal::file_not_found);
  EXPECT_EQ(host.open_read("data").refusal, Refusal::access_denied);
  EXPECT_EQ(host.open_read("NUL").refusal, Refusal::access_denied);
  EXPECT_EQ(host.open_read("data\\nul.csv").refusal, Refusal::access_denied);
  EXPECT_EQ(host.open_read("\\\\.\\NUL").refusal, Refusal::access_denied);
  EXPECT_EQ(host.open_write("//./CON").refusal, Refusal::access_denied);

  // The long form of a drive's path is a file's path too.
  const std::wstring folder = dir.wide();
  // One UTF-16 unit takes at most three bytes in UTF-8, so the buffer is big enough; the resize
  // then cuts it to the length that the call returns.
  std::string utf8_folder(folder.size() * 3, '\0');
  utf8_folder.resize(::WideCharToMultiByte(CP_UTF8, 0, folder.data(),
                                           static_cast<int>(folder.size()), utf8_folder.data(),
                                           static_cast<int>(utf8_folder.size()), nullptr, nullptr));
  // The "\\?\" form needs a full path with backslashes, as the system does not resolve it against
  // the working directory. It begins like a device path, yet a drive's file behind it has to open.
  const std::string long_form = "\\\\?\\" + utf8_folder + "\\data\\Report 2008.TXT";
  const OpenResult report = host.open_write(long_form);
  EXPECT_EQ(report.refusal, Refusal::none);
  if (report.refusal == Refusal::none) host.close(report.handle);
  EXPECT_EQ(host.identity("data\\Report 2008.TXT"), host.identity(long_form));
  // Rules out that the two identities above were equal only because both were missing.
  EXPECT_TRUE(host.identity("data\\Report 2008.TXT"));
}

}  // namespace
}  // namespace de103::platform
