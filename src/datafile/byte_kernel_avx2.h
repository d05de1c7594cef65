/*
 * Finds separators, line ends, NULs, blanks and control bytes with 32-byte compares: a compare
 * turns each matching byte into FFh, and movemask gathers the top bits into an int, bit i for byte
 * i. The struct derives from the SSE2 kernel and hides its functions by name; nothing is virtual,
 * so the kernel type handed to Work decides which version runs. usable() has to be asked before
 * call is entered, because a processor without AVX2 faults on these instructions.
 */
#pragma once

#include "datafile/byte_kernel.h"
#include "datafile/byte_kernel_sse2.h"

#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#include <immintrin.h>

#include <cstdint>
#include <utility>

namespace de103::datafile {

// The byte kernel of AVX2, which a build for x86-64 has but may not assume: the classes from two
// 32-byte loads, and each 32-byte stretch from one; the field stops and the control bytes of a
// text as SSE2 finds them. Its
// functions are compiled for AVX2 alone, and so inlined only into a function that `call` makes.
struct Avx2ByteKernel : Sse2ByteKernel {
  static constexpr const char* NAME = "AVX2";
  // Asked of the processor at run time, and so not constexpr; it hides the inherited answer, which
  // is true everywhere.
  static bool usable() { return __builtin_cpu_supports("avx2"); }

  [[gnu::target("avx2")]] static ByteClasses classes(const char* p) {
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i zero = _mm256_setzero_si256();
    // The casts go through unsigned because movemask gives a negative int when byte 31 matches.
    // Widened directly, 80000000h would become FFFFFFFF80000000h, and the low half would set all
    // the bits of the high one.
    const auto bits = [](int low, int high) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(low)) |
             static_cast<std::uint64_t>(static_cast<unsigned>(high)) << 32;
    };
    // Unaligned loads, so p may point anywhere, but all 64 bytes from it must be readable.
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i cr_low = _mm256_cmpeq_epi8(low, cr), cr_high = _mm256_cmpeq_epi8(high, cr);
    const __m256i blank_low = _mm256_cmpeq_epi8(low, blank);
    const __m256i blank_high = _mm256_cmpeq_epi8(high, blank);
    ByteClasses c;
    c.enders = bits(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(low, comma), cr_low)),
                    _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(high, comma), cr_high)));
    c.returns = bits(_mm256_movemask_epi8(cr_low), _mm256_movemask_epi8(cr_high));
    c.line_feeds = bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)),
                        _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf)));
    c.nuls = bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero)),
                  _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)));
    c.openers = bits(_mm256_movemask_epi8(
                         _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(low, quote), blank_low),
                                         _mm256_cmpeq_epi8(low, tab))),
                     _mm256_movemask_epi8(_mm256_or_si256(
                         _mm256_or_si256(_mm256_cmpeq_epi8(high, quote), blank_high),
                         _mm256_cmpeq_epi8(high, tab))));
    c.blanks = bits(_mm256_movemask_epi8(blank_low), _mm256_movemask_epi8(blank_high));
    return c;
  }

  [[gnu::target("avx2")]] static std::uint32_t copy_32(char* out, const char* p) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    // Bytes below 20h: those equal to their minimum with 1Fh.
    const __m256i control = _mm256_set1_epi8(0x1F);
    // The minimum is unsigned: 0Ah stays 0Ah and counts, 20h becomes 1Fh and does not, nor does
    // E9h. A signed minimum would take bytes above 127 for control bytes.
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, control), bytes)));
  }

  [[gnu::target("avx2")]] static std::uint32_t blanks_32(const char* p) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '))));
  }

  [[gnu::target("avx2")]] static std::uint32_t high_bytes_32(const char* p) {
    // Needs no compare: movemask takes the top bit of each byte, which is set from 80h on.
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
  }

  // Hides the inherited call, which would hand Work the SSE2 kernel. The target attribute here is
  // what lets the functions above be inlined into Work's code.
  template <class Work, class... Args>
  [[gnu::target("avx2")]] static auto call(Args&&... args) {
    return Work::template with<Avx2ByteKernel>(std::forward<Args>(args)...);
  }
};

}  // namespace de103::datafile
#endif
