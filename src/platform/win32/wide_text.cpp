/*
 * Converts text between UTF-16 and either code page 437 or UTF-8 through the Win32 conversion
 * calls. Each function calls twice with the same flags: once without a buffer to learn the length,
 * then to fill a string of exactly that length. The lengths are passed explicitly, so no
 * terminating zero is counted or needed. Two of the functions answer nullopt for text they can't
 * convert faithfully.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <limits>

namespace de103::platform {
namespace {

constexpr UINT DOS_CODE_PAGE = 437;

bool fits_int(std::size_t size) {
  return size <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

}  // namespace

std::wstring wide_of_dos(std::string_view text) {
  // The Win32 calls refuse a length of 0, so empty text is answered here.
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

std::optional<std::string> exact_dos_of_wide(std::wstring_view text) {
  if (text.empty()) return std::string();
  if (!fits_int(text.size())) return std::nullopt;
  const int size = static_cast<int>(text.size());
  BOOL lacking = FALSE;
  const int needed = ::WideCharToMultiByte(DOS_CODE_PAGE, WC_NO_BEST_FIT_CHARS, text.data(), size,
                                           nullptr, 0, nullptr, &lacking);
  // The measuring pass already tells whether a character was lacking, so nothing is allocated for
  // a refused text and the second pass needs no flag.
  if (needed <= 0 || lacking) return std::nullopt;
  std::string dos(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(DOS_CODE_PAGE, WC_NO_BEST_FIT_CHARS, text.data(), size, dos.data(), needed,
                        nullptr, nullptr);
  return dos;
}

std::optional<std::wstring> wide_of_utf8(std::string_view text) {
  if (text.empty()) return std::wstring();
  if (!fits_int(text.size())) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int needed =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  // MB_ERR_INVALID_CHARS makes malformed input yield 0 instead of replacement characters. The
  // valid bytes C3 A9 yield 1.
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), needed);
  return wide;
}

}  // namespace de103::platform
