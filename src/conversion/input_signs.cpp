#include "conversion/input_signs.h"

#include <memory>
#include <new>

#include "conversion/command_line_messages.h"

namespace de103::conversion {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

constexpr std::string_view HINT_LF_LINE_ENDS =
    "the lines end in LF only: give --csv, or end the lines with CR LF";
constexpr std::string_view HINT_DOUBLED_QUOTE =
    "a quoted value holds a doubled quote (\"\"): give --csv";
constexpr std::string_view HINT_BYTE_ORDER_MARK =
    "a byte-order mark stands in front of the header: give --csv";
constexpr std::string_view WARNING_DOUBLED_QUOTE =
    "a quoted value holds a doubled quote (\"\"), read as the value's end without --csv: "
    "give --csv";
constexpr std::string_view WARNING_BYTE_ORDER_MARK =
    "a byte-order mark stands in front of the header, read as part of its first name without "
    "--csv: give --csv";

// Whether the quote at `quote` begins a value: only blanks stand between it and the start of
// the bytes, a comma or a line end.
bool begins_value(std::string_view bytes, std::size_t quote) {
  while (quote > 0 && bytes[quote - 1] == ' ') --quote;
  return quote == 0 || bytes[quote - 1] == ',' || bytes[quote - 1] == '\r' ||
         bytes[quote - 1] == '\n';
}

// Whether a quoted value holds "", as standard CSV reads it: a value is quoted when a quote
// begins it, and a quote inside it followed by another is one quote; a value that the look
// ends inside holds none. Only the quotes are looked at, so that the look goes at the pace of
// a search for one byte.
bool holds_doubled_quote(std::string_view bytes) {
  std::size_t quote = bytes.find('"');
  while (quote != std::string_view::npos) {
    if (begins_value(bytes, quote)) {
      const std::size_t closing = bytes.find('"', quote + 1);
      if (closing == std::string_view::npos || closing + 1 == bytes.size()) return false;
      if (bytes[closing + 1] == '"') return true;
      quote = closing;
    }
    quote = bytes.find('"', quote + 1);
  }
  return false;
}

}  // namespace

InputSigns signs_of(std::string_view start) {
  InputSigns signs;
  const std::size_t line_end = start.find_first_of("\r\n");
  signs.lf_line_ends = line_end != std::string_view::npos && start[line_end] == '\n';
  std::size_t second_line = std::string_view::npos;
  if (line_end != std::string_view::npos) {
    second_line = line_end + 1;
    if (start[line_end] == '\r' && second_line < start.size() && start[second_line] == '\n') {
      ++second_line;
    }
  }
  signs.byte_order_mark = start.starts_with(BYTE_ORDER_MARK) ||
                          (second_line != std::string_view::npos &&
                           start.substr(second_line).starts_with(BYTE_ORDER_MARK));
  signs.doubled_quote = holds_doubled_quote(start);
  return signs;
}

InputSigns look_at_input(platform::FileSystem& file_system, std::string_view path,
                         std::size_t size) {
  const std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (!buffer) return {};
  const platform::OpenResult opened = file_system.open_read(path);
  if (opened.refusal != platform::Refusal::none) return {};
  std::size_t filled = 0;
  while (filled < size) {
    const platform::TransferResult got =
        file_system.read(opened.handle, buffer.get() + filled, size - filled);
    // A refusal, an interruption included, ends the look with what it has.
    if (got.refusal != platform::Refusal::none || got.count == 0) break;
    filled += got.count;
  }
  file_system.close(opened.handle);
  return signs_of(std::string_view(buffer.get(), filled));
}

std::string hints_for(const InputSigns& signs) {
  std::string hints;
  if (signs.lf_line_ends) hints += hint_line(HINT_LF_LINE_ENDS);
  if (signs.doubled_quote) hints += hint_line(HINT_DOUBLED_QUOTE);
  if (signs.byte_order_mark) hints += hint_line(HINT_BYTE_ORDER_MARK);
  return hints;
}

std::string warnings_for(std::string_view file, const InputSigns& signs) {
  std::string warnings;
  if (signs.doubled_quote) warnings += warning_line(file, WARNING_DOUBLED_QUOTE);
  if (signs.byte_order_mark) warnings += warning_line(file, WARNING_BYTE_ORDER_MARK);
  return warnings;
}

}  // namespace de103::conversion
