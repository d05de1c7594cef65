/*
 * Classifies bytes with plain comparisons, using no instruction set of its own, so it can be built
 * and run anywhere. Its masks follow the same layout as those of the vector kernels, bit i for the
 * byte at p + i, which makes the results directly comparable.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "datafile/byte_kernel.h"

namespace de103::datafile {

// The byte kernel of any processor: one byte at a time.
struct ScalarByteKernel {
  static constexpr const char* NAME = "scalar";
  static constexpr bool usable() { return true; }

  static std::uint64_t field_stops(const char* p) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) {
      const char c = p[i];
      // The one is 64 bits wide because i runs to 63; shifting a plain int that far is undefined.
      if (c == ',' || c == '\r' || c == '\n' || c == '\0') bits |= std::uint64_t{1} << i;
    }
    return bits;
  }

  static ByteClasses classes(const char* p) {
    ByteClasses c;
    for (int i = 0; i < 64; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      // A byte may fall into two classes: CR is an ender and a return, a blank is a blank and an
      // opener. LF and NUL have masks of their own and are not enders.
      switch (p[i]) {
        case ',':
          c.enders |= bit;
          break;
        case '\r':
          c.enders |= bit;
          c.returns |= bit;
          break;
        case '\n':
          c.line_feeds |= bit;
          break;
        case '\0':
          c.nuls |= bit;
          break;
        case ' ':
          c.blanks |= bit;
          c.openers |= bit;
          break;
        case '\t':
        case '"':
          c.openers |= bit;
          break;
      }
    }
    return c;
  }

  static std::uint32_t copy_32(char* out, const char* p) {
    std::uint32_t controls = 0;
    for (int i = 0; i < 32; ++i) {
      // Without the cast, a signed char would make E9h negative and so count it as below 20h.
      controls |= std::uint32_t{static_cast<unsigned char>(p[i]) < 0x20} << i;
    }
    std::memcpy(out, p, 32);
    return controls;
  }

  static std::uint32_t blanks_32(const char* p) {
    std::uint32_t blanks = 0;
    for (int i = 0; i < 32; ++i) blanks |= std::uint32_t{p[i] == ' '} << i;
    return blanks;
  }

  static std::uint32_t high_bytes_32(const char* p) {
    std::uint32_t high = 0;
    for (int i = 0; i < 32; ++i) high |= std::uint32_t{static_cast<unsigned char>(p[i]) > 127} << i;
    return high;
  }

  // Stops at the first hit; an empty text has none.
  static bool has_control_byte(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (static_cast<unsigned char>(p[i]) < 0x20) return true;
    }
    return false;
  }

  template <class Work, class... Args>
  [[gnu::always_inline]] static auto call(Args&&... args) {
    return Work::template with<ScalarByteKernel>(std::forward<Args>(args)...);
  }
};

}  // namespace de103::datafile
