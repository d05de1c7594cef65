// The names that the system takes for devices, refused before any open.

#include "platform/win32/device_names.h"

#include <gtest/gtest.h>

#include <string>

namespace de103::platform {
namespace {

// Checks two questions about a path by tables of examples: whether its last component names a
// device, and whether the whole path lies in the namespace of devices. Each row holds a wide path
// and the expected answer, and each test loops over its own table and hands the path to
// names_device or in_device_namespace. The tables only pass strings, so no file or device is
// needed. A failing row is told by its path, which narrow turns into plain bytes for the trace.
struct NameCase {
  const wchar_t* path;
  bool device;
};

std::string narrow(const wchar_t* text) {
  std::string bytes;
  for (; *text != L'\0'; ++text) bytes += *text < 128 ? static_cast<char>(*text) : '?';
  return bytes;
}

TEST(DeviceNames, TellsADeviceInTheLastComponent) {
  // The pairs mark the borders of the rule: COM9.TXT is a device but COM10 is not, trailing spaces
  // count for nothing but a leading one makes another name, and NUL as a folder above ZK.CSV is no
  // device although "NUL\" at the end is one.
  const NameCase cases[] = {
      {L"C:\\DATA\\NUL", true},
      {L"C:\\DATA\\CON", true},
      {L"C:\\PRN", true},
      {L"C:\\AUX", true},
      {L"C:\\DATA\\nul", true},
      {L"C:\\DATA\\Con.txt", true},
      {L"C:\\DATA\\NUL.CSV", true},
      {L"C:\\DATA\\AUX .TXT", true},
      {L"C:\\DATA\\CON  ", true},
      {L"C:\\DATA\\NUL.", true},
      {L"C:\\DATA\\COM1", true},
      {L"C:\\DATA\\COM9.TXT", true},
      {L"C:\\DATA\\com0", true},
      {L"C:\\DATA\\LPT1", true},
      {L"C:\\DATA\\LPT3.CSV", true},
      {L"C:\\DATA\\COM\u00B9", true},
      {L"C:\\DATA\\LPT\u00B2.TXT", true},
      {L"C:\\DATA\\COM\u00B3", true},
      {L"C:\\DATA\\CONIN$", true},
      {L"C:\\DATA\\conout$.txt", true},
      {L"C:\\DATA\\NUL:", true},
      {L"C:\\DATA\\CON:.TXT", true},
      {L"C:\\DATA\\ZK.CSV:NUL", true},
      {L"C:NUL", true},
      {L"NUL", true},
      {L"data/prn.csv", true},
      {L"C:\\DATA\\NUL\\", true},
      // Not devices.
      {L"C:\\NUL\\ZK.CSV", false},
      {L"C:\\DATA\\NULL", false},
      {L"C:\\DATA\\CONS", false},
      {L"C:\\DATA\\COM10", false},
      {L"C:\\DATA\\COM", false},
      {L"C:\\DATA\\LPTX", false},
      {L"C:\\DATA\\COM\u00B4", false},
      {L"C:\\DATA\\XCON", false},
      {L"C:\\DATA\\ CON", false},
      {L"C:\\DATA\\CON-DATA.CSV", false},
      {L"C:\\DATA\\ZK.CON", false},
      {L"C:\\", false},
      {L"C:", false},
      {L"", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(narrow(c.path));
    EXPECT_EQ(names_device(c.path), c.device);
  }
}

TEST(DeviceNames, TellsTheNamespaceOfDevicesFromADrivesFiles) {
  // A drive with nothing behind its colon is the volume itself, so "\\.\C:" is true, while
  // "\\.\C:\ZK.CSV" names a file on it and is false.
  const NameCase cases[] = {
      {L"\\\\.\\NUL", true},
      {L"\\\\.\\COM1", true},
      {L"\\\\.\\C:", true},
      {L"\\\\?\\C:", true},
      {L"\\\\.\\PhysicalDrive0", true},
      {L"\\\\.\\pipe\\name", true},
      {L"//./pipe/name", true},
      {L"\\\\?\\GLOBALROOT\\Device\\Null", true},
      {L"\\??\\C:", true},
      {L"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\ZK.CSV", true},
      // A drive's files and shares.
      {L"\\\\?\\C:\\DATA\\ZK.CSV", false},
      {L"\\\\.\\C:\\ZK.CSV", false},
      {L"\\??\\C:\\ZK.CSV", false},
      {L"\\\\?\\UNC\\server\\share\\ZK.CSV", false},
      {L"\\\\server\\share\\ZK.CSV", false},
      {L"C:\\DATA\\ZK.CSV", false},
      {L"ZK.CSV", false},
      {L"..\\ZK.CSV", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(narrow(c.path));
    EXPECT_EQ(in_device_namespace(c.path), c.device);
  }
}

}  // namespace
}  // namespace de103::platform
