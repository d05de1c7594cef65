/*
 * Compares 16 bytes at a time and joins the movemask results into masks of 32 or 64 bits, the
 * first load in the lowest bits. Short texts are checked for control bytes in general registers
 * instead. The AVX2 kernel inherits from this struct, so a change to field_stops or
 * has_control_byte changes that kernel too.
 */
#pragma once

#include "datafile/byte_kernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace de103::datafile {

// The byte kernel of SSE2: 16 bytes at a time.
struct Sse2ByteKernel {
  static constexpr const char* NAME = "SSE2";
  // True without asking: the struct exists only where the compiler already assumes SSE2.
  static constexpr bool usable() { return true; }

  static std::uint64_t field_stops(const char* p) {
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const __m128i stops =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, cr)),
                       _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, nul)));
      // Each load fills 16 bits of the mask: a comma at p + 37 is byte 5 of load 2 and lands on
      // bit 5 + 32 = 37. The widening comes before the shift, which reaches 48.
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(stops)))
              << (16 * i);
    }
    return bits;
  }

  static ByteClasses classes(const char* p) {
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i zero = _mm_setzero_si128();
    ByteClasses c;
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const __m128i is_cr = _mm_cmpeq_epi8(bytes, cr);
      const __m128i is_blank = _mm_cmpeq_epi8(bytes, blank);
      const auto bits = [i](__m128i m) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))) << (16 * i);
      };
      c.enders |= bits(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), is_cr));
      c.returns |= bits(is_cr);
      c.line_feeds |= bits(_mm_cmpeq_epi8(bytes, lf));
      c.nuls |= bits(_mm_cmpeq_epi8(bytes, zero));
      c.openers |= bits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), is_blank),
                                     _mm_cmpeq_epi8(bytes, tab)));
      c.blanks |= bits(is_blank);
    }
    return c;
  }

  static std::uint32_t copy_32(char* out, const char* p) {
    const auto* from = reinterpret_cast<const __m128i*>(p);
    const __m128i low = _mm_loadu_si128(from);
    const __m128i high = _mm_loadu_si128(from + 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
    // Bytes below 20h: those equal to their minimum with 1Fh.
    const __m128i control = _mm_set1_epi8(0x1F);
    const auto below_blank = [&control](__m128i bytes) {
      return static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes)));
    };
    // The shift binds before the or, and the lambda returns unsigned, so a match in the last byte
    // can move to bit 31 without overflow.
    return below_blank(low) | below_blank(high) << 16;
  }

  static std::uint32_t blanks_32(const char* p) {
    const __m128i blank = _mm_set1_epi8(' ');
    const auto* from = reinterpret_cast<const __m128i*>(p);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(from), blank))) |
           static_cast<unsigned>(
               _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(from + 1), blank)))
               << 16;
  }

  // A byte's top bit is what the mask takes of it.
  static std::uint32_t high_bytes_32(const char* p) {
    const auto* from = reinterpret_cast<const __m128i*>(p);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(from))) |
           static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(from + 1))) << 16;
  }

  // Eight bytes at a time in a general register, the texts it is asked about being short: a word
  // (or two overlapping halves of one) covers most of them whole.
  static bool has_control_byte(const char* p, std::size_t n) {
    // Multiplying by this repeats a byte value in all eight bytes of the word. With 0Ah the
    // subtraction borrows and sets the top bit, while ~w drops bytes that had it set already, such
    // as C0h. A borrow may also flag a 20h just above a control byte, so the result tells whether
    // there is one, not where.
    constexpr std::uint64_t ONES = 0x0101010101010101;
    // Non-zero exactly when a byte of the word is below 20h.
    const auto below_blank = [](std::uint64_t w) { return (w - 0x20 * ONES) & ~w & 0x80 * ONES; };
    // memcpy reads a word at any alignment without breaking the aliasing rules.
    const auto load8 = [](const char* from) {
      std::uint64_t word;
      std::memcpy(&word, from, 8);
      return word;
    };
    if (n >= 8) {
      // The loop leaves the last one to eight bytes to the load below, which ends exactly at n and
      // may overlap. For n = 13 the words start at 0 and 5; for n = 8 the loop does not run.
      for (std::size_t i = 0; i + 8 < n; i += 8) {
        if (below_blank(load8(p + i))) return true;
      }
      return below_blank(load8(p + n - 8)) != 0;
    }
    if (n >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, p + n - 4, 4);
      // Two halves fill the word, overlapping when n is below 8: n = 6 takes bytes 0 to 3 and 2 to
      // 5. Zero padding would not do, as it would count as control bytes.
      return below_blank(head | std::uint64_t{tail} << 32) != 0;
    }
    // At most three bytes are left here; none gives false.
    for (std::size_t i = 0; i < n; ++i) {
      if (static_cast<unsigned char>(p[i]) < 0x20) return true;
    }
    return false;
  }

  template <class Work, class... Args>
  [[gnu::always_inline]] static auto call(Args&&... args) {
    return Work::template with<Sse2ByteKernel>(std::forward<Args>(args)...);
  }
};

}  // namespace de103::datafile
#endif
