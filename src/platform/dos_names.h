#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace de103::platform {

// The rules of DOS file names, each named once here for every layer that meets them: the file
// names of a run, the rules that make a full path of a typed name, the "~1" alias rule and the
// back ends that find a path's file on the host.

// --- A name too long for DOS, and its alias -------------------------------------------------
// A typed name whose part in front of ".CSV" (its drive and directories counted too) is longer
// than SHORT_NAME_LIMIT bytes is used as its first ALIAS_STEM_LENGTH bytes followed by
// ALIAS_TAIL, as a file system of long names aliases such a file.
inline constexpr std::size_t SHORT_NAME_LIMIT = 8;
inline constexpr std::size_t ALIAS_STEM_LENGTH = 6;
inline constexpr std::string_view ALIAS_TAIL = "~1";

// --- One component of a path ----------------------------------------------------------------
// Its base (in front of its point) holds at most NAME_BASE_LIMIT bytes, its extension at most
// NAME_EXTENSION_LIMIT.
inline constexpr std::size_t NAME_BASE_LIMIT = 8;
inline constexpr std::size_t NAME_EXTENSION_LIMIT = 3;
inline constexpr char EXTENSION_POINT = '.';

// --- A whole path ---------------------------------------------------------------------------
// The most bytes of a full path "C:\DIR\NAME.EXT".
inline constexpr std::size_t MAX_PATH_LENGTH = 129;

// A drive letter and its colon, in front of the rest of a name.
inline constexpr char DRIVE_COLON = ':';
inline constexpr std::size_t DRIVE_LENGTH = 2;
constexpr bool has_drive(std::string_view name) {
  return name.size() >= DRIVE_LENGTH && name[1] == DRIVE_COLON;
}

// Backslash and slash both separate components; a path that the rules make uses the backslash.
inline constexpr std::string_view PATH_SEPARATORS = "\\/";
inline constexpr char PATH_SEPARATOR = '\\';
constexpr bool is_path_separator(char c) {
  return PATH_SEPARATORS.find(c) != std::string_view::npos;
}

// The folder part of a name: up to its last separator, or its drive; empty when it has neither.
std::string_view folder_of(std::string_view name);

// The components of a full DOS path "C:\DIR\NAME.EXT" behind its drive ("DIR", "NAME.EXT"), in
// order; empty ones are left out.
std::vector<std::string_view> dos_path_components(std::string_view dos_path);

}  // namespace de103::platform
