/*
 * Decides from a path's text alone, without asking the system, whether it names a device.
 * names_device looks at the last component and in_device_namespace at the prefix; neither covers
 * all the other's cases, so a caller that must avoid devices needs both.
 */
#include "platform/win32/device_names.h"

#include <array>

namespace de103::platform {
namespace {

bool is_separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

wchar_t ascii_upper(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Only `text` is folded, so `upper` must be in capitals already.
bool equal_ignoring_case(std::wstring_view text, std::wstring_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_upper(text[i]) != upper[i]) return false;
  }
  return true;
}

bool is_port_digit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

// Whether a part of a name, without its extension and its trailing spaces, is a device's.
bool is_device_word(std::wstring_view part) {
  // The cut at the first dot comes before the spaces are trimmed, so that spaces in front of the
  // extension go too: "nul .tar.gz" gives "nul " and then "nul".
  part = part.substr(0, part.find(L'.'));
  while (!part.empty() && part.back() == L' ') part.remove_suffix(1);
  static constexpr std::array<std::wstring_view, 6> WORDS = {L"CON", L"PRN",    L"AUX",
                                                             L"NUL", L"CONIN$", L"CONOUT$"};
  for (const std::wstring_view word : WORDS) {
    if (equal_ignoring_case(part, word)) return true;
  }
  return part.size() == 4 && is_port_digit(part[3]) &&
         (equal_ignoring_case(part.substr(0, 3), L"COM") ||
          equal_ignoring_case(part.substr(0, 3), L"LPT"));
}

bool is_drive_letter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

}  // namespace

bool names_device(std::wstring_view path) {
  while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  std::size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1])) --start;
  std::wstring_view component = path.substr(start);
  // For "C:\logs\con:x\" the trailing separator is gone, the component is "con:x", and its part
  // "con" matches. For "C:aux" the part "C" fails and "aux" matches.
  for (;;) {
    const std::size_t colon = component.find(L':');
    if (is_device_word(component.substr(0, colon))) return true;
    if (colon == std::wstring_view::npos) return false;
    component.remove_prefix(colon + 1);
  }
}

bool in_device_namespace(std::wstring_view path) {
  const bool win32_prefix = path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) &&
                            (path[2] == L'.' || path[2] == L'?') && is_separator(path[3]);
  const bool nt_prefix = path.starts_with(L"\\??\\");
  if (!win32_prefix && !nt_prefix) return false;
  const std::wstring_view rest = path.substr(4);
  // The separator after the colon is required: "\\?\C:\a" is a drive's file, while "\\?\C:" alone
  // counts as a device.
  const bool drive =
      rest.size() >= 3 && is_drive_letter(rest[0]) && rest[1] == L':' && is_separator(rest[2]);
  const bool share =
      rest.size() >= 4 && equal_ignoring_case(rest.substr(0, 3), L"UNC") && is_separator(rest[3]);
  return !drive && !share;
}

}  // namespace de103::platform
