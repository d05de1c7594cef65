#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"

namespace de103::conversion {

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
// ".CSV"; a stem longer than platform::SHORT_NAME_LIMIT gives both files the "~1" alias of its
// first platform::ALIAS_STEM_LENGTH bytes, and the console tells the user so. It never fails: names
// are tried when the passes open them.
FileNames derive_file_names(std::string_view typed_name, console::Console& console);

}  // namespace de103::conversion
