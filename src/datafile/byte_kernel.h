#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace de103::datafile {

// A byte kernel looks at a stretch of bytes at a time and tells where the bytes of some kinds
// lie in it: bit i of a mask for the byte at p + i. The field gathering, the column writer and
// the Name cell take their kernel as a template parameter; each instruction set has a kernel in
// a file of its own (byte_kernel_scalar.h, byte_kernel_sse2.h, byte_kernel_avx2.h), and
// byte_kernels.h says which of them a build has and uses. The scalar one is built everywhere,
// so that the tests hold it to the byte rules beside the others on every machine.

// The bytes of one 64-byte stretch that the walk over many fields looks at.
struct ByteClasses {
  std::uint64_t enders = 0;      // comma, CR
  std::uint64_t returns = 0;     // CR
  std::uint64_t line_feeds = 0;  // LF
  std::uint64_t nuls = 0;        // NUL
  std::uint64_t openers = 0;     // blank, TAB, quote: a field that begins with one needs the rules
  std::uint64_t blanks = 0;      // blank: a field that ends with one is trimmed
};

// What a kernel offers, each a static function. Besides these, `call<Work>(args...)` returns
// Work::with<Kernel>(args...), compiled for the kernel's instruction set: a kernel that the
// build does not assume everywhere (AVX2) is inlined only into such a function.
template <class Kernel>
concept ByteKernel = requires(const char* p, char* out) {
  { Kernel::NAME } -> std::convertible_to<const char*>;
  // Whether this processor runs it.
  { Kernel::usable() } -> std::same_as<bool>;
  // The commas, CRs, LFs and NULs of the 64 bytes from p.
  { Kernel::field_stops(p) } -> std::same_as<std::uint64_t>;
  // The classes of the 64 bytes from p.
  { Kernel::classes(p) } -> std::same_as<ByteClasses>;
  // Copies the 32 bytes from p to out (which do not overlap) and returns those below 20h.
  { Kernel::copy_32(out, p) } -> std::same_as<std::uint32_t>;
  // The blanks of the 32 bytes from p.
  { Kernel::blanks_32(p) } -> std::same_as<std::uint32_t>;
  // The bytes above 127 of the 32 bytes from p.
  { Kernel::high_bytes_32(p) } -> std::same_as<std::uint32_t>;
  // Whether a byte below 20h is among the n bytes from p, reading none behind them.
  { Kernel::has_control_byte(p, std::size_t{}) } -> std::same_as<bool>;
};

}  // namespace de103::datafile
