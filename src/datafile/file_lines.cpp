#include "datafile/file_lines.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "datafile/byte_kernels.h"

namespace de103::datafile {
namespace {

// The reads of line_of_byte.
constexpr std::size_t COUNT_BLOCK_BYTES = std::size_t{64} << 10;

// The LFs, CRs and CR LF pairs of the `n` bytes from p, 64 at a time.
struct LineBytes {
  std::uint64_t line_feeds = 0;
  std::uint64_t returns = 0;
  std::uint64_t pairs = 0;
};

LineBytes line_bytes(const char* p, std::size_t n) {
  LineBytes counted;
  bool last_was_return = false;
  std::size_t at = 0;
  for (; at + 64 <= n; at += 64) {
    const ByteClasses classes = DefaultByteKernel::classes(p + at);
    counted.line_feeds += static_cast<unsigned>(std::popcount(classes.line_feeds));
    counted.returns += static_cast<unsigned>(std::popcount(classes.returns));
    counted.pairs +=
        static_cast<unsigned>(std::popcount(classes.returns & (classes.line_feeds >> 1)));
    counted.pairs += last_was_return && (classes.line_feeds & 1) != 0;
    last_was_return = (classes.returns >> 63) != 0;
  }
  for (; at < n; ++at) {
    if (p[at] == '\n') {
      ++counted.line_feeds;
      counted.pairs += last_was_return;
    }
    counted.returns += p[at] == '\r';
    last_was_return = p[at] == '\r';
  }
  return counted;
}

}  // namespace

void LineCounter::count(const char* p, std::size_t n) {
  if (n == 0) return;
  // A CR in front of these bytes ended its line unless the first of them is its LF.
  if (after_cr_ && p[0] != '\n') ++line_ends_;
  const LineBytes counted = line_bytes(p, n);
  const bool ends_in_return = p[n - 1] == '\r';
  // Every LF ends a line, and every CR that no LF follows; a CR at the end waits for the next
  // byte.
  line_ends_ += counted.line_feeds + counted.returns - counted.pairs - ends_in_return;
  line_ends_before_last_ = line_ends_ - (p[n - 1] == '\n');
  after_cr_ = ends_in_return;
  taken_ += n;
}

bool LineCounter::take(std::string_view bytes, std::uint64_t target) {
  if (reached_) return true;
  // The byte reached, if these bytes hold it: the target, or an end-of-text byte in front of it.
  const bool holds_target = target >= taken_ && target - taken_ < bytes.size();
  const std::size_t look =
      holds_target ? static_cast<std::size_t>(target - taken_) + 1 : bytes.size();
  const void* const end_of_text = std::memchr(bytes.data(), END_OF_TEXT, look);
  if (!end_of_text && !holds_target) {
    count(bytes.data(), bytes.size());
    return false;
  }
  const std::size_t reached =
      end_of_text ? static_cast<std::size_t>(static_cast<const char*>(end_of_text) - bytes.data())
                  : look - 1;
  count(bytes.data(), reached);
  // The line of the byte reached: a CR in front of it ended its line unless it is the CR's LF.
  if (after_cr_ && bytes[reached] != '\n') ++line_ends_;
  after_cr_ = false;
  line_ends_before_last_ = line_ends_;
  reached_ = true;
  return true;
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
