/*
 * Builds the one-line messages for standard error as strings and leaves the writing to the caller.
 * The line builders share the program's prefix from `begun`, and file names pass through
 * shown_name.
 */
#include "conversion/command_line_messages.h"

#include "conversion/command_line.h"

namespace de103::conversion {
namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

std::string begun(std::string_view after_program) {
  std::string line(PROGRAM_NAME);
  line += ": ";
  line += after_program;
  return line;
}

}  // namespace

std::string shown_name(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    // Without the cast, bytes from 80h up would be negative where char is signed, and the letters
    // of a UTF-8 name would be escaped as control bytes.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      shown += "\\x";
      // The high half comes first, always as two digits: 1Bh gives 1 and B, shown as \x1B.
      shown += HEX_DIGITS[byte >> 4];
      shown += HEX_DIGITS[byte & 0xF];
    }
  }
  return shown;
}

std::string failure_line(std::string_view file, std::string_view message,
                         std::optional<std::uint64_t> line, std::string_view detail) {
  // Only the file name is escaped here; message and detail are added as they come, so they must
  // hold no line end.
  std::string text = begun(shown_name(file));
  text += ": ";
  if (line) {
    text += "line ";
    text += std::to_string(*line);
    text += ": ";
  }
  text += message;
  if (!detail.empty()) {
    text += " (";
    text += detail;
    text += ')';
  }
  text += '\n';
  return text;
}

std::string warning_line(std::string_view file, std::string_view text) {
  std::string line = begun("warning: ");
  line += shown_name(file);
  line += ": ";
  line += text;
  line += '\n';
  return line;
}

std::string hint_line(std::string_view text) {
  std::string line = begun("hint: ");
  line += text;
  line += '\n';
  return line;
}

}  // namespace de103::conversion
