#include "datafile/file_lines.h"

#include <memory>
#include <new>

namespace de103::datafile {
namespace {

// The reads of line_of_byte.
constexpr std::size_t COUNT_BLOCK_BYTES = std::size_t{64} << 10;

}  // namespace

bool LineCounter::take(std::string_view bytes, std::uint64_t target) {
  if (reached_) return true;
  for (const char c : bytes) {
    // A CR in front of this byte ended its line unless this byte is its LF.
    if (after_cr_ && c != '\n') ++line_ends_;
    after_cr_ = false;
    line_ends_before_last_ = line_ends_;
    if (taken_++ == target || static_cast<unsigned char>(c) == END_OF_TEXT) {
      reached_ = true;
      return true;
    }
    if (c == '\n') {
      ++line_ends_;
    } else if (c == '\r') {
      after_cr_ = true;
    }
  }
  return false;
}

std::optional<std::uint64_t> line_of_byte(platform::FileSystem& file_system, std::string_view path,
                                          std::uint64_t offset) {
  const std::unique_ptr<char[]> block(new (std::nothrow) char[COUNT_BLOCK_BYTES]);
  if (!block) return std::nullopt;
  const platform::OpenResult opened = file_system.open_read(path);
  if (opened.refusal != platform::Refusal::none) return std::nullopt;
  LineCounter counter;
  bool counted = false;
  for (;;) {
    const platform::TransferResult got =
        file_system.read(opened.handle, block.get(), COUNT_BLOCK_BYTES);
    if (got.refusal != platform::Refusal::none) break;
    if (got.count == 0 || counter.take(std::string_view(block.get(), got.count), offset)) {
      counted = true;
      break;
    }
  }
  file_system.close(opened.handle);
  if (!counted) return std::nullopt;
  return counter.line();
}

}  // namespace de103::datafile
