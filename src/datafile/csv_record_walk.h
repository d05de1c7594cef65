#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "datafile/block_fields.h"
#include "datafile/byte_kernels.h"
#include "datafile/csv_block.h"
#include "datafile/csv_rules.h"

namespace de103::datafile {

// The walk over many CSV records of a block: records taken whole, as gather_csv_record gives
// them, many bytes looked at at a time by a byte kernel, in the way of walk_fields_in_block.
//
// Most values of a CSV file are plain: they begin with a byte that is neither a blank, a TAB
// nor a quote, end with a comma or a line end (CR LF, LF or CR) behind a byte that is not a
// blank, and hold no NUL. Such a value is its own text, from its first byte to its ender, and
// a line end among the enders ends its record. The walk finds, for a stretch of 64 bytes at a
// time, every ender, which of them end a line, and which end a value that is not plain (a
// carry run from each byte that spoils a value to its ender), so that going from value to
// value costs a bit scan. A value that is not plain is taken by csv_value_in_block, and the
// walk begins anew behind it.
//
// Up to `capacity` records (at least 1) of `column_count` values each are put one behind the
// other into `values`, which has room for them all; the count is returned. Lines without a
// value are passed over. `position`, a line's start, moves behind the last record taken, and
// `line_ends` counts the line ends up to there. The walk stops in front of the first record
// that it cannot take whole (it ends beyond the block, or holds a value that neither the walk
// nor csv_value_in_block takes, or a non-empty value behind the header's count): that one the
// CSV rules must read from `position`. The texts have the block's bytes behind them, as
// csv_record_in_block's have.
//
// The block is as gather_field_in_block takes it (FIELD_SCAN_SENTINEL behind its valid bytes,
// and `stops` its own).
template <ByteKernel Kernel>
[[gnu::always_inline]] inline std::size_t walk_csv_records_in_block(
    const char* block, std::size_t& position, std::size_t valid, FieldStops& stops,
    std::string_view* values, std::size_t column_count, std::size_t capacity,
    std::uint64_t& line_ends) {
  std::size_t count = 0;
  std::size_t taken_end = position;                      // behind the last record taken
  std::uint64_t lines = 0;                               // the line ends passed from `position` on
  std::uint64_t taken_lines = 0;                         // ... up to taken_end
  std::string_view* record = values;                     // the current record's room
  std::string_view* slot = values;                       // where its next value goes
  std::string_view* record_end = values + column_count;  // behind its room
  std::size_t start = position;
  // Takes the next value of the record; false when the walk must stop.
  const auto take_value = [&](std::string_view text) __attribute__((always_inline)) {
    if (slot != record_end) [[likely]] {
      *slot++ = text;
      return true;
    }
    return text.empty();  // the rules fail a record with a non-empty value behind the count
  };
  // Ends the record at a line end, the walk going on at `start`; false when the walk must stop.
  const auto end_record = [&]() __attribute__((always_inline)) {
    ++lines;
    // Most records have a first value: the line of one that has none, nor any other, is
    // passed over.
    const std::string_view* with_text = record;
    while (with_text != slot && with_text->empty()) ++with_text;
    if (with_text == slot) {
      slot = record;
      return true;
    }
    for (; slot != record_end; ++slot) *slot = std::string_view(block + start, 0);
    ++count;
    taken_end = start;
    taken_lines = lines;
    if (count == capacity) return false;
    record = record_end;
    record_end += column_count;
    return true;
  };
  // The CR of a block's last byte ends a value whose line end the next block decides.
  const std::size_t walk_end = valid - (valid > 0 && block[valid - 1] == '\r');
  while (start < valid) {
    // A walk over the stretches from the one holding `start`.
    std::size_t base = start & ~std::size_t{63};
    std::uint64_t below_start = (std::uint64_t{1} << (start - base)) - 1;
    std::uint64_t carry = 0;              // a spoilt value runs on into this stretch
    std::uint64_t previous_cr = 0;        // the last byte of the stretch before was a CR
    std::uint64_t previous_ender = 0;     // ... an ender
    std::uint64_t previous_blank = 0;     // ... a blank
    std::uint64_t previous_line_end = 0;  // ... the LF of a CR LF
    std::uint64_t first_start = std::uint64_t{1} << (start - base);
    for (;;) {
      const ByteClasses c = Kernel::classes(block + base);
      // The LF of a CR LF belongs to the CR's line end; any other LF is a line end of its own.
      // (Only a CR of this walk: one in front of `start` has had its line end.)
      const std::uint64_t after_cr = (c.returns & ~below_start) << 1 | previous_cr;
      const std::uint64_t line_end_lfs = c.line_feeds & after_cr;
      const std::uint64_t lone_lfs = c.line_feeds & ~line_end_lfs;
      const std::uint64_t all_enders = c.enders | lone_lfs;
      const std::uint64_t line_enders = c.returns | lone_lfs;
      std::uint64_t enders = all_enders & ~below_start;
      if (walk_end - base < 64) enders &= (std::uint64_t{1} << (walk_end - base)) - 1;
      const std::uint64_t after_ender = all_enders << 1 | previous_ender;
      const std::uint64_t starts =
          ((after_ender & ~line_end_lfs) | line_end_lfs << 1 | previous_line_end | first_start) &
          ~below_start;
      const std::uint64_t spoilers = ((c.openers & starts) | c.nuls) & ~below_start;
      // Each spoiler's carry runs over the bytes that are not enders and stops at (sets) the
      // ender of its value.
      std::uint64_t sum;
      const bool out1 = __builtin_add_overflow(~all_enders, spoilers, &sum);
      const bool out2 = __builtin_add_overflow(sum, carry, &sum);
      const std::uint64_t trimmed = (c.blanks << 1 | previous_blank) & all_enders;
      const std::uint64_t bad = ((sum & all_enders) | trimmed) & enders;
      carry = out1 || out2;
      previous_cr = c.returns >> 63;
      previous_ender = all_enders >> 63;
      previous_blank = c.blanks >> 63;
      previous_line_end = line_end_lfs >> 63;
      first_start = 0;
      below_start = 0;

      // The enders in front of the first bad one end plain values. The CRs among them that an
      // LF follows (in the next stretch, for the last byte) take it along into the line end.
      std::uint64_t plain = bad ? enders & ((bad & -bad) - 1) : enders;
      const std::uint64_t cr_lfs = (c.returns & (c.line_feeds >> 1)) |
                                   (c.returns & (std::uint64_t{block[base + 64] == '\n'} << 63));
      // Whether the limit may be met in this stretch.
      const bool may_be_too_long = base + 64 - start >= GATHER_LIMIT;
      for (; plain; plain &= plain - 1) {
        const std::size_t bit = static_cast<std::size_t>(__builtin_ctzll(plain));
        const std::size_t end = base + bit;
        if (may_be_too_long && end - start >= GATHER_LIMIT) [[unlikely]] {
          break;
        }
        if (!take_value(std::string_view(block + start, end - start))) {
          position = taken_end;
          line_ends += taken_lines;
          return count;
        }
        start = end + 1;
        if ((line_enders >> bit) & 1) {
          start += (cr_lfs >> bit) & 1;
          if (!end_record()) {
            position = taken_end;
            line_ends += taken_lines;
            return count;
          }
        }
      }
      if (plain || bad) break;
      base += 64;
      if (base >= walk_end) break;
    }
    if (start >= valid) break;
    // The value at `start` is not plain, or its ender lies beyond the walk.
    CsvBlockValue value;
    if (!csv_value_in_block<Kernel>(block, start, valid, stops, value) || !take_value(value.text)) {
      break;
    }
    start = value.next;
    if (value.line_end && !end_record()) break;
  }
  position = taken_end;
  line_ends += taken_lines;
  return count;
}

// walk_csv_records_in_block as a work that a kernel can call (ByteKernel's call).
struct CsvRecordWalk {
  template <ByteKernel Kernel>
  [[gnu::always_inline]] static std::size_t with(const char* block, std::size_t& position,
                                                 std::size_t valid, FieldStops& stops,
                                                 std::string_view* values, std::size_t column_count,
                                                 std::size_t capacity, std::uint64_t& line_ends) {
    return walk_csv_records_in_block<Kernel>(block, position, valid, stops, values, column_count,
                                             capacity, line_ends);
  }
};

// The walk with the fastest kernel that the processor runs.
inline std::size_t gather_csv_records_in_block(const char* block, std::size_t& position,
                                               std::size_t valid, FieldStops& stops,
                                               std::string_view* values, std::size_t column_count,
                                               std::size_t capacity, std::uint64_t& line_ends) {
  return call_fastest_kernel<CsvRecordWalk>(block, position, valid, stops, values, column_count,
                                            capacity, line_ends);
}

}  // namespace de103::datafile
