#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "datafile/byte_kernel_choice.h"

namespace de103::fuzz {

// A broken invariant: said on standard error, then an abort, which libFuzzer keeps as a crash
// with its input.
#define DE103_FUZZ_CHECK(condition)                                                          \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

// Takes the fuzzer's bytes from the front: small numbers and pieces, then the rest whole.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return rest_.empty(); }
  // One byte, 0 once the bytes are used up.
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // Up to `count` bytes.
  std::string_view take(std::size_t count) {
    const std::string_view piece = rest_.substr(0, count);
    rest_.remove_prefix(piece.size());
    return piece;
  }
  // The bytes up to the next `separator` (which is dropped), or all that is left.
  std::string_view until(char separator) {
    const std::size_t end = rest_.find(separator);
    const std::string_view piece = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return piece;
  }
  std::string_view rest() {
    const std::string_view piece = rest_;
    rest_ = {};
    return piece;
  }

 private:
  std::string_view rest_;
};

}  // namespace de103::fuzz

// Before the first input: a kernel that DE103_TEST_BYTE_KERNEL names but this processor or build
// lacks is refused, never run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const std::string refusal = de103::datafile::byte_kernel_refusal(); !refusal.empty()) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    std::exit(1);
  }
  return 0;
}
