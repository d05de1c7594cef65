// Where the Win32 file system differs from the POSIX one by design, one row each, with what
// POSIX does instead (its side: posix/host_lookup_test.cpp and posix/host_path_test.cpp):
//
// | behaviour     | Win32                                        | POSIX                          |
// |---------------|----------------------------------------------|--------------------------------|
// | drives        | the system's, as GetLogicalDrives tells      | C: alone, the root of the tree |
// | current drive | the working directory's                      | C:                             |
// | current dirs  | one per drive, as the system resolves "X:"   | C:'s, the working directory    |
// | short names   | the volume's own alias first, where it has   | the rule of short_names.h,     |
// |               | one; the rule of short_names.h where not     | the typed long name first      |
// | host paths    | the volume's short names and case folding    | exactly the name given         |
// | locks         | share modes, which every opener meets        | flock(2), which only lockers   |
// |               |                                              | meet                           |
// | devices       | CON, NUL, COM1, ... refused in every folder  | a file of that name            |

#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <ostream>
#include <string>

#include "platform/host_file_system.h"
#include "support/win32/host_folder.h"

namespace de103::platform {
namespace {

// The long name of the entry that the volume's own short name `alias` names in the folder;
// empty when the volume gave no entry that short name.
std::wstring owner_of_short_name(const HostFolder& dir, const std::wstring& alias) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = ::FindFirstFileW(dir.wide(alias).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return L"";
  ::FindClose(search);
  return ::CompareStringOrdinal(entry.cAlternateFileName, -1, alias.c_str(), -1, TRUE) == CSTR_EQUAL
             ? std::wstring(entry.cFileName)
             : L"";
}

std::string read_whole(HostFileSystem& files, const OpenResult& opened) {
  std::string bytes;
  char buffer[64];
  for (;;) {
    const TransferResult got = files.read(opened.handle, buffer, sizeof buffer);
    if (got.count == 0 || got.refusal != Refusal::none) break;
    bytes.append(buffer, got.count);
  }
  files.close(opened.handle);
  return bytes;
}

void drives_are_the_systems(HostFolder& dir, HostFileSystem& files) {
  const DWORD drives = ::GetLogicalDrives();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    EXPECT_EQ(files.drive_exists(letter), (drives >> (letter - 'A') & 1) != 0) << letter;
  }
  EXPECT_TRUE(files.drive_exists(dir.drive()));
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.wide().c_str()));
  EXPECT_EQ(files.current_drive(), dir.drive());
}

// The other drive whose root can be the working directory (under wine, Z: or C:); 0 for none.
char another_drive(char drive) {
  const DWORD drives = ::GetLogicalDrives();
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    if (letter != drive && (drives >> (letter - 'A') & 1) != 0 &&
        ::GetDriveTypeW(root) == DRIVE_FIXED &&
        ::GetFileAttributesW(root) != INVALID_FILE_ATTRIBUTES) {
      return letter;
    }
  }
  return 0;
}

void each_drive_has_its_own_current_directory(HostFolder& dir, HostFileSystem& files) {
  dir.folder(L"Sub");
  dir.folder(L"Euro\u20AC");
  const char drive = dir.drive();
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.wide(L"Sub").c_str()));
  EXPECT_EQ(files.current_directory(drive), dir.dos("\\Sub").substr(2));
  const wchar_t root[] = {static_cast<wchar_t>(drive), L':', L'\\', L'\0'};
  ASSERT_TRUE(::SetCurrentDirectoryW(root));
  EXPECT_EQ(files.current_directory(drive), "\\");
  // A folder that code page 437 cannot name.
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.wide(L"Euro\u20AC").c_str()));
  EXPECT_EQ(files.current_directory(drive), std::nullopt);
  EXPECT_EQ(files.current_directory('1'), std::nullopt);

  const char other = another_drive(drive);
  if (other == 0) {
    std::cout << "[ NOTE     ] no second drive: another drive's directory is not tried\n";
    return;
  }
  // Another drive becomes the current one; this drive keeps the directory that cmd.exe keeps
  // for it in the environment.
  dir.set_drive_directory(drive, dir.wide(L"Sub"));
  const wchar_t other_root[] = {static_cast<wchar_t>(other), L':', L'\\', L'\0'};
  ASSERT_TRUE(::SetCurrentDirectoryW(other_root));
  EXPECT_EQ(files.current_drive(), other);
  EXPECT_EQ(files.current_directory(other), "\\");
  EXPECT_EQ(files.current_directory(drive), dir.dos("\\Sub").substr(2));
}

void the_volumes_own_alias_comes_first(HostFolder& dir, HostFileSystem& files) {
  // Made in this order, a volume that makes short names gives the first CONSTI~1.CSV.
  dir.file(L"constituents-financials.csv", "financials");
  dir.file(L"constituents.csv", "plain");
  const std::wstring owner = owner_of_short_name(dir, L"CONSTI~1.CSV");
  // Where the volume has the alias, it is the file; where not (wine makes up short names of
  // another form), the rule of short_names.h takes the long name that the user typed.
  const std::string expected = owner.empty() ? "plain" : dir.contents(owner).value();
  std::cout << "[ NOTE     ] CONSTI~1.CSV is "
            << (owner.empty() ? "the volume's own short name of nothing here: the rule decides"
                              : "the volume's own short name")
            << "\n";

  const OpenResult opened = files.open_read_alias(dir.dos("\\CONSTI~1.CSV"), "CONSTITUENTS.CSV");
  ASSERT_EQ(opened.refusal, Refusal::none);
  EXPECT_EQ(read_whole(files, opened), expected);
}

void host_paths_meet_the_volumes_names(HostFolder& dir, HostFileSystem&) {
  HostFileSystem host(PathStyle::host);
  dir.file(L"FundPrices2008.csv", "fund");
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.wide().c_str()));
  // Case is folded by the system itself.
  const OpenResult by_case = host.open_read("FUNDPRICES2008.CSV");
  ASSERT_EQ(by_case.refusal, Refusal::none);
  EXPECT_EQ(read_whole(host, by_case), "fund");
  // An alias names the file only where the volume made it; no rule stands in for it.
  const bool volume_alias = !owner_of_short_name(dir, L"FUNDPR~1.CSV").empty();
  const OpenResult by_alias = host.open_read("FUNDPR~1.CSV");
  EXPECT_EQ(by_alias.refusal, volume_alias ? Refusal::none : Refusal::file_not_found);
  if (by_alias.refusal == Refusal::none) host.close(by_alias.handle);
}

void a_writer_without_a_lock_keeps_the_reader_out(HostFolder& dir, HostFileSystem& files) {
  dir.file(L"zk.csv", "a\r\n");
  // Any other writer, however much it shares, is one that the input does not share with.
  const HANDLE writer =
      ::CreateFileW(dir.wide(L"zk.csv").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(files.open_read(dir.dos("\\ZK.CSV")).refusal, Refusal::sharing_violation);
  ::CloseHandle(writer);
}

void the_open_files_keep_other_openers_out(HostFolder& dir, HostFileSystem& files) {
  dir.file(L"zk.csv", "a\r\n");
  dir.file(L"zk.txt");
  const auto other_open = [&](const wchar_t* name, DWORD access) {
    const HANDLE handle =
        ::CreateFileW(dir.wide(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    const DWORD error = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    return error;
  };
  const OpenResult input = files.open_read(dir.dos("\\ZK.CSV"));
  const OpenResult report = files.open_write(dir.dos("\\ZK.TXT"));
  ASSERT_EQ(input.refusal, Refusal::none);
  ASSERT_EQ(report.refusal, Refusal::none);
  // The input lets readers in, and no writer; the report lets nobody in, not even a reader.
  EXPECT_EQ(other_open(L"zk.csv", GENERIC_READ), ERROR_SUCCESS);
  EXPECT_EQ(other_open(L"zk.csv", GENERIC_WRITE), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(other_open(L"zk.txt", GENERIC_READ), ERROR_SHARING_VIOLATION);
  files.close(input.handle);
  files.close(report.handle);
}

void devices_are_refused_in_every_folder(HostFolder& dir, HostFileSystem& files) {
  EXPECT_EQ(files.open_read(dir.dos("\\NUL.CSV")).refusal, Refusal::access_denied);
  EXPECT_EQ(files.open_write(dir.dos("\\PRN")).refusal, Refusal::access_denied);
  EXPECT_EQ(files.create_empty(dir.dos("\\COM1.TXT")), Refusal::access_denied);
}

struct DesignCase {
  const char* name;
  const char* on_posix;  // what the POSIX file system does instead
  void (*check)(HostFolder&, HostFileSystem&);
};

// Names the case in test listings.
void PrintTo(const DesignCase& c, std::ostream* os) {
  *os << c.name;
}

class ByDesign : public ::testing::TestWithParam<DesignCase> {};

TEST_P(ByDesign, DiffersFromPosix) {
  const DesignCase& c = GetParam();
  SCOPED_TRACE(std::string("on POSIX instead: ") + c.on_posix);
  HostFolder dir;
  HostFileSystem files;
  c.check(dir, files);
}

INSTANTIATE_TEST_SUITE_P(
    Win32, ByDesign,
    ::testing::Values(DesignCase{"DrivesAreTheSystems", "drive C: alone, the root of the tree",
                                 drives_are_the_systems},
                      DesignCase{"EachDriveHasItsOwnCurrentDirectory",
                                 "C: alone, whose directory is the working directory",
                                 each_drive_has_its_own_current_directory},
                      DesignCase{"TheVolumesOwnAliasComesFirst",
                                 "the rule of short_names.h, the typed long name first",
                                 the_volumes_own_alias_comes_first},
                      DesignCase{"HostPathsMeetTheVolumesNames",
                                 "exactly the name given: no case folding, no alias",
                                 host_paths_meet_the_volumes_names},
                      DesignCase{"AWriterWithoutALockKeepsTheReaderOut",
                                 "only a holder of a flock(2) lock keeps a reader out",
                                 a_writer_without_a_lock_keeps_the_reader_out},
                      DesignCase{"TheOpenFilesKeepOtherOpenersOut",
                                 "flock(2) locks keep out only those who lock too",
                                 the_open_files_keep_other_openers_out},
                      DesignCase{"DevicesAreRefusedInEveryFolder",
                                 "a file of that name, like any other",
                                 devices_are_refused_in_every_folder}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace de103::platform
