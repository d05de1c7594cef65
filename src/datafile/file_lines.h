#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/file_system.h"

namespace de103::datafile {

// Counts the physical lines of a file's bytes as they come, block by block: a line ends at every
// LF, CR LF or lone CR, whatever the reading rules make of it (inside quotes too).
class LineCounter {
 public:
  static constexpr unsigned char END_OF_TEXT = 0x1A;

  // Takes the next bytes of the file; true once the byte `target` (counted from 0 at the
  // file's first byte) or an end-of-text byte in front of it has been reached, whose line
  // line() then tells.
  bool take(std::string_view bytes, std::uint64_t target);
  // The line, counted from 1, of the byte reached; before that, of the last byte taken (1 when
  // none was).
  std::uint64_t line() const { return line_ends_before_last_ + 1; }

 private:
  // Counts the `n` bytes from p, none of them the byte to reach.
  void count(const char* p, std::size_t n);

  std::uint64_t taken_ = 0;
  std::uint64_t line_ends_ = 0;              // in front of the next byte, but a CR behind
  std::uint64_t line_ends_before_last_ = 0;  // in front of the last byte taken
  bool after_cr_ = false;                    // the last byte taken was a CR
  bool reached_ = false;
};

// The physical line, counted from 1, of the byte at `offset` of the file at `path`, counted
// from 0 at its first byte, as LineCounter counts: of the end-of-text byte where one stands in
// front of it, and of the file's last byte where the file ends in front of it (so the data's end
// lies on the last line that holds a byte). Nothing when the file cannot be read that far.
std::optional<std::uint64_t> line_of_byte(platform::FileSystem& file_system, std::string_view path,
                                          std::uint64_t offset);

}  // namespace de103::datafile
