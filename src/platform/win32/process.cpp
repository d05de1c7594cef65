#include "platform/process.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace de103::platform {
namespace {

std::string utf8_of(const wchar_t* text) {
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 1) return {};
  // The count includes the closing zero: "abc" needs 4, so the string holds 3 bytes and the zero
  // lands on its own terminator.
  std::string bytes(static_cast<std::size_t>(needed - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), needed, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::vector<std::string> command_arguments(int, char**) {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> taken;
  if (arguments == nullptr) return taken;
  for (int i = 1; i < count; ++i) taken.push_back(utf8_of(arguments[i]));
  ::LocalFree(arguments);
  return taken;
}

bool prepare_process() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  return true;
}

// The process's heap decommits what it frees itself.
void give_back_free_memory() {}

// A job's memory limit counts committed memory, not address space: none to tell here.
std::optional<std::uint64_t> address_space_left() {
  return std::nullopt;
}

}  // namespace de103::platform
