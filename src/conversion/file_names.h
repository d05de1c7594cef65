#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"

namespace de103::conversion {

inline constexpr std::size_t SHORT_NAME_LIMIT = 8;
inline constexpr std::size_t ALIAS_STEM_LENGTH = 6;

struct FileNames {
  std::string typed_name;
  // Bytes in front of the first ".CSV" of the typed name, drive and directories included; the
  // whole length when there is none.
  std::size_t stem_length = 0;
  bool aliased = false;
  std::string input_name;
  std::string output_name;
  // The long name that the input alias stands for: the typed name's last component when the
  // alias names the same folder; empty otherwise.
  std::string long_name;
};

// The input and report names of a typed (upper-cased) name: the report takes ".TXT" in place of
// ".CSV"; a stem of more than 8 bytes gives both files the "~1" alias of its first 6 bytes, and
// the console tells the user so. It never fails: names are tried when the passes open them.
FileNames derive_file_names(std::string_view typed_name, console::Console& console);

}  // namespace de103::conversion
