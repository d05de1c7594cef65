// The failures of the Windows file system's own: real drives, and the names of devices, which
// are never opened as files.

#include <windows.h>

#include <filesystem>
#include <string>

#include "e2e/failure_cases.h"

namespace de103::e2e {
namespace {

// A drive letter that names no drive here.
char missing_drive() {
  const DWORD drives = ::GetLogicalDrives();
  for (char letter = 'Y'; letter > 'C'; --letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return letter;
  }
  return 'B';
}

}  // namespace

std::vector<FailureCase> host_failure_cases() {
  const auto with_example = [](const TempDir& dir) { example_as(dir, "zk.csv"); };
  const auto in_folder = [](const TempDir& dir) {
    std::filesystem::create_directory(dir / "sub");
    example_as(dir, "sub/zk.csv");
  };
  const std::string on_missing_drive = std::string(1, missing_drive()) + ":zk.csv";
  return {
      {"MissingDrive", with_example, on_missing_drive + "\r\r",
       FIRST_PROMPT + on_missing_drive + "\r\n", "Device unavailable", std::nullopt},
      {"DeviceNamedAsInput", with_example, "con.csv\r\r", FIRST_PROMPT + "con.csv\r\n",
       "Path/File access error", std::nullopt},
      // A name with a dot or a blank at its end is that name, not the one without (which the
      // system would make of it).
      {"NameEndingInADot", [](const TempDir& dir) { example_as(dir, "zk"); }, "zk.\r\r",
       FIRST_PROMPT + "zk.\r\n", "File not found", std::nullopt},
      {"FolderEndingInADot", in_folder, "sub.\\zk.csv\r\r", FIRST_PROMPT + "sub.\\zk.csv\r\n",
       "Path not found", std::nullopt},
      {"FolderEndingInABlank", in_folder, "sub \\zk.csv\r\r", FIRST_PROMPT + "sub \\zk.csv\r\n",
       "Path not found", std::nullopt},
  };
}

}  // namespace de103::e2e
