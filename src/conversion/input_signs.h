#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace de103::conversion {

// How much of an input the command line looks at: behind a failure of its reading, where a
// sign explains the failure (a file read as one long line, a value split at a doubled quote far
// down), and behind a conversion, where the look must cost next to nothing beside the passes.
inline constexpr std::size_t LOOK_BEHIND_FAILURE = std::size_t{1} << 20;
inline constexpr std::size_t LOOK_BEHIND_CONVERSION = std::size_t{64} << 10;

// What the start of an input shows of a standard CSV file that the default reading does not
// read as its maker meant it.
struct InputSigns {
  // The first line ends in a bare LF: the default reading then takes the file as one line.
  bool lf_line_ends = false;
  // A quoted value holds a doubled quote, which stands for one quote in standard CSV and ends
  // the value in the default reading.
  bool doubled_quote = false;
  // A UTF-8 byte-order mark begins the file or its second line (the header behind a title
  // line put in front), where the default reading keeps it as text.
  bool byte_order_mark = false;
};

// The signs in `start`, the first bytes of a file (all of it, or a part that may end anywhere).
InputSigns signs_of(std::string_view start);

// The signs in the first `size` bytes of the file at `path`; none when it cannot be read.
InputSigns look_at_input(platform::FileSystem& file_system, std::string_view path,
                         std::size_t size);

// What the command line says of the signs: the hints behind a failure of the reading, and the
// warnings for `file` behind a conversion (empty when there is nothing to say).
std::string hints_for(const InputSigns& signs);
std::string warnings_for(std::string_view file, const InputSigns& signs);

}  // namespace de103::conversion
