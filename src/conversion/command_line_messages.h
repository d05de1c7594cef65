#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace de103::conversion {

// How the command line names the standard streams in its messages.
inline constexpr std::string_view STANDARD_INPUT_TITLE = "standard input";
inline constexpr std::string_view STANDARD_OUTPUT_TITLE = "standard output";
inline constexpr std::string_view STANDARD_ERROR_TITLE = "standard error";

// A name as the messages show it: each control byte (below 20h, and 7Fh) as \n, \r, \t or
// \xHH, so that a message stays one line; every other byte as it is.
std::string shown_name(std::string_view name);

// The lines of the command line's messages on standard error, each ending in LF:
//   "de103: FILE: MESSAGE", or with the line of FILE where it was met,
//   "de103: FILE: line N: MESSAGE", for a failure of FILE, either followed by " (DETAIL)" where
//   the failure tells what its fixed message leaves out;
//   "de103: warning: FILE: TEXT" for a file that was converted but likely not as meant;
//   "de103: hint: TEXT" behind a failure whose cause is plain, with what to do.
// FILE is shown by shown_name.
std::string failure_line(std::string_view file, std::string_view message,
                         std::optional<std::uint64_t> line = std::nullopt,
                         std::string_view detail = {});
std::string warning_line(std::string_view file, std::string_view text);
std::string hint_line(std::string_view text);

}  // namespace de103::conversion
