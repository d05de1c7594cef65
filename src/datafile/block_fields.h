#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "datafile/byte_kernels.h"
#include "datafile/field_rules.h"

namespace de103::datafile {

// The fast path of the field rules: fields taken whole from a block of the file, many bytes
// looked at at a time by a byte kernel (byte_kernel.h; the build's default where none is named).
// Whatever it cannot take exactly as the rules would, it leaves to them.

// Bytes behind the valid bytes of a block given to gather_field_in_block: the first holds
// FIELD_SCAN_SENTINEL, and the scan may read (never use) the others.
inline constexpr std::size_t FIELD_SCAN_PADDING = 64;
// An LF: a byte that ends every scan and sends the field to gather_field.
inline constexpr char FIELD_SCAN_SENTINEL = '\n';

// Where the bytes that can end an unquoted field or must not be gathered as they stand (comma,
// CR, LF, NUL) lie in one 64-byte stretch of a block: bit i for the byte at `base` + i. It is
// kept from field to field, so that finding the end of the next field costs a shift and a bit
// scan, not a wait for the bytes behind the last one.
struct FieldStops {
  static constexpr std::size_t STRETCH = 64;
  // So far below every position that each one is taken for a stretch not yet looked at.
  static constexpr std::size_t NONE = std::size_t{0} - STRETCH;
  std::size_t base = NONE;
  std::uint64_t bits = 0;

  // For the 64 bytes from `block` + `at` (a multiple of STRETCH).
  template <ByteKernel Kernel>
  void find(const char* block, std::size_t at) {
    base = at;
    bits = Kernel::field_stops(block + at);
  }

  // The first stop at or behind `at`; the caller guarantees one (the sentinel).
  template <ByteKernel Kernel>
  std::size_t next(const char* block, std::size_t at) {
    if (at - base >= STRETCH) find<Kernel>(block, at & ~(STRETCH - 1));
    std::uint64_t ahead = bits >> (at - base);
    if (ahead) return at + static_cast<std::size_t>(__builtin_ctzll(ahead));
    for (;;) {
      find<Kernel>(block, base + STRETCH);
      if (bits) return base + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
  }
};

// The next field taken whole from the bytes [position, valid) of a block, exactly as
// gather_field would gather it, without copying: the gathered bytes stand in the block
// unchanged. That is so for the common field, whose end (and, after a CR, the byte that
// decides the line end) lies inside the block and which holds no byte that gathering drops
// (NUL, LF, a CR behind an LF). For any other field it returns false and consumes nothing, and
// gather_field must read it from the same position.
//
// block[valid] must hold FIELD_SCAN_SENTINEL, with FIELD_SCAN_PADDING readable bytes from there;
// `stops` belongs to the block and is reset to FieldStops{} when the block is filled anew.
struct BlockField {
  std::string_view gathered;
  std::size_t next = 0;  // where the following read begins
};

template <ByteKernel Kernel = DefaultByteKernel>
inline bool gather_field_in_block(const char* block, std::size_t position, std::size_t valid,
                                  FieldStops& stops, BlockField& field) {
  const char* const end = block + valid;
  const char* p = block + position;
  while (*p == ' ') ++p;  // the sentinel stops this too
  const char* stop;
  const char* after;  // the comma or CR that ends the field, or the byte in front of the next
  if (*p != '"') {
    stop = block + stops.next<Kernel>(block, static_cast<std::size_t>(p - block));
    // An LF or NUL, the sentinel at the block's end included, needs the byte rules.
    if (static_cast<unsigned char>(*stop) <= '\n') return false;
    after = stop;
  } else {
    stop = static_cast<const char*>(std::memchr(p + 1, '"', end - p - 1));
    if (!stop || std::memchr(p + 1, '\0', stop - p - 1)) return false;
    after = stop + 1;
    while (*after == ' ') ++after;
    if (after == end) return false;
    if (*after != ',' && *after != '\r') --after;  // any other byte starts the next field
  }
  if (static_cast<std::size_t>(stop - p) >= GATHER_LIMIT) return false;
  if (*after == '\r') {
    if (after + 1 == end) return false;  // whether an LF follows is for the next block to say
    if (after[1] == '\n') ++after;
  }
  field.gathered = std::string_view(p, stop - p);
  field.next = static_cast<std::size_t>(after + 1 - block);
  return true;
}

// The values of as many fields in a row as gather_field_in_block and field_value would give,
// up to `capacity`, from `position` on, each handed to put(index, value) in turn; `position`
// moves behind the last one, and the count is returned. It stops at the first field that needs
// the byte rules, which gather_field must then read from `position`.
//
// Most fields of a data file are plain: they begin with a byte that is neither a blank, a TAB
// nor a quote, end with a comma or CR behind a byte that is not a blank, and hold no LF and no
// NUL. Such a field is its own value, from its first byte to its ender. The walk finds, for a
// stretch of 64 bytes at a time, every ender and which of them end a field that is not plain,
// with a few operations on the bit masks of the stretch (a carry run from each byte that spoils
// a field to the ender of that field), so that going from field to field costs a bit scan and
// no wait for the bytes. A field that is not plain takes the whole way through
// gather_field_in_block and field_value, and the walk begins anew behind it.
template <ByteKernel Kernel, class Put>
[[gnu::always_inline]] inline std::size_t walk_fields_in_block(const char* block,
                                                               std::size_t& position,
                                                               std::size_t valid, FieldStops& stops,
                                                               Put& put, std::size_t capacity) {
  std::size_t count = 0;
  std::size_t start = position;
  // The CR of a block's last byte ends a field whose line end the next block decides.
  const std::size_t walk_end = valid - (valid > 0 && block[valid - 1] == '\r');
  while (count < capacity && start < valid) {
    // A walk over the stretches from the one holding `start`.
    std::size_t base = start & ~std::size_t{63};
    std::uint64_t below_start = (std::uint64_t{1} << (start - base)) - 1;
    std::uint64_t carry = 0;              // a spoilt field runs on into this stretch
    std::uint64_t previous_cr = 0;        // the last byte of the stretch before was a CR
    std::uint64_t previous_ender = 0;     // ... an ender
    std::uint64_t previous_blank = 0;     // ... a blank
    std::uint64_t previous_line_end = 0;  // ... the LF of a CR LF
    std::uint64_t first_start = std::uint64_t{1} << (start - base);
    bool spoilt = false;
    while (!spoilt && count < capacity) {
      const ByteClasses c = Kernel::classes(block + base);
      std::uint64_t enders = c.enders & ~below_start;
      if (walk_end - base < 64) enders &= (std::uint64_t{1} << (walk_end - base)) - 1;
      // The LFs of CR LF belong to the line end; any other LF, and every NUL, spoils its field.
      // (Only a CR of this walk: one in front of `start` has had its line end.)
      const std::uint64_t after_cr = (c.returns & ~below_start) << 1 | previous_cr;
      const std::uint64_t line_end_lfs = c.line_feeds & after_cr;
      const std::uint64_t after_ender = c.enders << 1 | previous_ender;
      const std::uint64_t starts =
          ((after_ender & ~line_end_lfs) | line_end_lfs << 1 | previous_line_end | first_start) &
          ~below_start;
      const std::uint64_t spoilers =
          ((c.openers & starts) | c.nuls | (c.line_feeds & ~line_end_lfs)) & ~below_start;
      // Each spoiler's carry runs over the bytes that are not enders and stops at (sets) the
      // ender of its field.
      const std::uint64_t not_enders = ~c.enders;
      std::uint64_t sum;
      const bool out1 = __builtin_add_overflow(not_enders, spoilers, &sum);
      const bool out2 = __builtin_add_overflow(sum, carry, &sum);
      const std::uint64_t trimmed = (c.blanks << 1 | previous_blank) & c.enders;
      const std::uint64_t bad = ((sum & c.enders) | trimmed) & enders;
      carry = out1 || out2;
      previous_cr = c.returns >> 63;
      previous_ender = c.enders >> 63;
      previous_blank = c.blanks >> 63;
      previous_line_end = line_end_lfs >> 63;
      first_start = 0;
      below_start = 0;

      // The enders in front of the first bad one end plain fields. The CRs among them that an
      // LF follows (in the next stretch, for the last byte) take it along into the line end.
      std::uint64_t plain = bad ? enders & ((bad & -bad) - 1) : enders;
      const std::uint64_t cr_lfs =
          (c.returns & (c.line_feeds >> 1)) |
          (c.returns & (std::uint64_t{block[base + 64] == '\n'} << 63));
      if (count + 64 <= capacity && base + 64 - start < GATHER_LIMIT) [[likely]] {
        // Neither the capacity nor the limit can be met in this stretch.
        while (plain) {
          const std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(plain));
          const std::size_t end = base + bit;
          put(count++, std::string_view(block + start, end - start));
          start = end + 1 + ((cr_lfs >> bit) & 1);
          plain &= plain - 1;
        }
        spoilt = bad != 0;
      } else {
        for (; plain; plain &= plain - 1) {
          const std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(plain));
          const std::size_t end = base + bit;
          if (end - start >= GATHER_LIMIT || count == capacity) break;
          put(count++, std::string_view(block + start, end - start));
          start = end + 1 + ((cr_lfs >> bit) & 1);
        }
        spoilt = bad != 0 || plain != 0;
      }
      if (spoilt) break;
      base += 64;
      if (base >= walk_end) break;
    }
    if (count == capacity || start >= valid) break;
    // The field at `start` is not plain, or its ender lies beyond the walk.
    BlockField field;
    if (!gather_field_in_block<Kernel>(block, start, valid, stops, field)) break;
    put(count++, field_value(field.gathered));
    start = field.next;
  }
  position = start;
  return count;
}

// The walk that puts the values into an array.
template <ByteKernel Kernel>
[[gnu::always_inline]] inline std::size_t walk_fields_in_block(const char* block,
                                                               std::size_t& position,
                                                               std::size_t valid, FieldStops& stops,
                                                               std::string_view* values,
                                                               std::size_t capacity) {
  const auto put = [values](std::size_t index, std::string_view value) { values[index] = value; };
  return walk_fields_in_block<Kernel>(block, position, valid, stops, put, capacity);
}

// walk_fields_in_block as a work that a kernel can call (ByteKernel's call).
struct FieldWalk {
  template <ByteKernel Kernel, class Values>
  [[gnu::always_inline]] static std::size_t with(const char* block, std::size_t& position,
                                                 std::size_t valid, FieldStops& stops,
                                                 Values&& values, std::size_t capacity) {
    if constexpr (std::is_pointer_v<std::remove_cvref_t<Values>>) {
      return walk_fields_in_block<Kernel>(block, position, valid, stops, values, capacity);
    } else {
      // A put that keeps a state walks as a copy of its own, which nothing else can reach and
      // which can so stay in registers, and is handed back behind the walk.
      std::remove_cvref_t<Values> put = values;
      const std::size_t count =
          walk_fields_in_block<Kernel>(block, position, valid, stops, put, capacity);
      values = put;
      return count;
    }
  }
};

// The walk with the fastest kernel that the processor runs; `values` is an array of the
// capacity's size, or a put(index, value) to hand them to.
template <class Values>
inline std::size_t gather_fields_in_block(const char* block, std::size_t& position,
                                          std::size_t valid, FieldStops& stops, Values&& values,
                                          std::size_t capacity) {
  return call_fastest_kernel<FieldWalk>(block, position, valid, stops, values, capacity);
}

}  // namespace de103::datafile
