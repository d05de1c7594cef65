#include "platform/win32/wide_text.h"

#include <windows.h>

namespace de103::platform {
namespace {

constexpr UINT DOS_CODE_PAGE = 437;

}  // namespace

std::wstring wide_of_dos(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed = ::MultiByteToWideChar(DOS_CODE_PAGE, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(DOS_CODE_PAGE, 0, text.data(), size, wide.data(), needed);
  return wide;
}

std::string dos_of_wide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed =
      ::WideCharToMultiByte(DOS_CODE_PAGE, 0, text.data(), size, nullptr, 0, "?", nullptr);
  std::string dos(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(DOS_CODE_PAGE, 0, text.data(), size, dos.data(), needed, "?", nullptr);
  return dos;
}

}  // namespace de103::platform
