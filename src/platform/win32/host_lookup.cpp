#include "platform/win32/host_lookup.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/dos_names.h"
#include "platform/short_names.h"
#include "platform/win32/wide_text.h"

namespace de103::platform {
namespace {

constexpr std::wstring_view LITERAL_PREFIX = L"\\\\?\\";

// Characters that FindFirstFileW takes for wildcards: a name with them is no name to look for.
bool has_wildcard(std::wstring_view name) {
  return name.find_first_of(L"*?<>\"") != std::wstring_view::npos;
}

// Whether `path` reaches an entry through its short name, the one that the volume keeps.
bool reached_by_short_name(const std::wstring& path, std::wstring_view component) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = ::FindFirstFileExW(path.c_str(), FindExInfoStandard, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return ::CompareStringOrdinal(entry.cAlternateFileName, -1, component.data(),
                                static_cast<int>(component.size()), TRUE) == CSTR_EQUAL;
}

// The entry of `folder` that the alias rule finds for `alias`; nullopt when there is none or
// the folder cannot be listed.
std::optional<std::wstring> entry_by_rule(const std::wstring& folder, std::string_view alias,
                                          std::string_view long_name) {
  WIN32_FIND_DATAW entry;
  const HANDLE search =
      ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  AliasChoice choice(alias, long_name);
  std::vector<std::wstring> names;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    // The rule compares the names as the program's own texts; the entry is then opened by its
    // name in UTF-16, whatever code page 437 lacks of it.
    choice.consider(dos_of_wide(name), names.size());
    names.emplace_back(name);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  if (!choice.chosen()) return std::nullopt;
  return names[choice.chosen()->tag];
}

}  // namespace

std::wstring host_path_of(std::string_view dos_path, std::string_view long_name) {
  // Only a path with its drive is looked up: any other goes to the system as it is.
  const bool with_drive = has_drive(dos_path);
  if (!with_drive) return wide_of_dos(dos_path);
  const std::vector<std::string_view> components = dos_path_components(dos_path);

  // In the "\\?\" form the system takes the path literally: it cuts no blanks or dots from the
  // ends of its components, so that "ZK." is no other name of "ZK"; the components are joined
  // with backslashes, which that form alone takes, and empty ones left out.
  std::wstring path = std::wstring(LITERAL_PREFIX) + wide_of_dos(dos_path.substr(0, DRIVE_LENGTH));
  if (components.empty()) return path + L'\\';
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::wstring component = wide_of_dos(components[i]);
    const std::wstring folder = path;
    path += L'\\';
    path += component;
    if (!is_alias(components[i]) || has_wildcard(component) ||
        reached_by_short_name(path, component)) {
      continue;
    }
    const bool last = i + 1 == components.size();
    if (const std::optional<std::wstring> entry =
            entry_by_rule(folder, components[i], last ? long_name : std::string_view())) {
      path = folder + L'\\' + *entry;
    }
  }
  return path;
}

}  // namespace de103::platform
