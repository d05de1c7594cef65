#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/file_system.h"
#include "textio/block_size.h"
#include "textio/call_site.h"
#include "textio/channel_table.h"
#include "textio/run_checks.h"

namespace de103::textio {

// Writes the report file on channel 2: texts, CR LF line ends and tab stops reached with blanks.
//
// `column` counts the printable bytes (20h and up) since the last line end or CR, modulo 256;
// a target of tab_to left of it starts a new line first. Bytes wait in a block and reach the
// file when a byte arrives for a full block and at close; the file is cut to length 0 just
// before the first block goes out, so an existing report survives until then.
class ColumnWriter final : public OpenChannel {
 public:
  static constexpr int FILE_LINE_WIDTH = 255;

  ColumnWriter(platform::FileSystem& file_system, ChannelTable& channels);
  ~ColumnWriter();
  ColumnWriter(const ColumnWriter&) = delete;
  ColumnWriter& operator=(const ColumnWriter&) = delete;

  void create(std::string_view name, const CallSite& where = CallSite::current());
  // The three writing operations append straight to the block when their bytes fit in it (no
  // hand-over can then fall inside them); the rest is left to the general path.
  void write_text(std::string_view text, const CallSite& where = CallSite::current()) {
    check_run();
    if (open_ && text.size() <= FILE_BLOCK_SIZE - block_fill_) [[likely]] {
      put_in_block(text);
      column_ = column_after(column_, text);
      return;
    }
    write_text_slowly(text, where);
  }
  void end_line(const CallSite& where = CallSite::current()) {
    check_run();
    if (open_ && 2 <= FILE_BLOCK_SIZE - block_fill_) [[likely]] {
      block_[block_fill_] = '\r';
      block_[block_fill_ + 1] = '\n';
      block_fill_ += 2;
      column_ = 0;
      return;
    }
    end_line_slowly(where);
  }
  // n is the 1-based column to reach; a negative n aims at column 1, one above 255 at its
  // remainder modulo 255.
  void tab_to(int n, const CallSite& where = CallSite::current()) {
    check_run();
    const std::uint8_t stop = tab_stop(n);
    if (open_ && FILE_LINE_WIDTH + 2 + ROOM_SLACK <= FILE_BLOCK_SIZE - block_fill_) [[likely]] {
      put_tab_in_block(stop);
      return;
    }
    tab_to_slowly(stop, where);
  }
  // A run of operations whose bytes are known beforehand to be at most `bytes` (a tab_to counts
  // for its line end and its blanks, at most 256) can be made as one: make_room checks the run
  // once, for all of them, and tells whether they fit in the block as it stands. They are then
  // made with the *_in_room operations, which neither check nor look for room, and hand nothing
  // over. When they do not fit, the ordinary operations make them, as bytes arrive.
  bool make_room(std::size_t bytes) {
    check_run();
    return open_ && bytes + ROOM_SLACK <= FILE_BLOCK_SIZE - block_fill_;
  }
  void write_text_in_room(std::string_view text) {
    put_in_block(text);
    column_ = column_after(column_, text);
  }
  // The same for a text followed by at least READ_AHEAD readable bytes (whatever they hold): a
  // short one is then moved, and told free of control bytes, as one 32-byte stretch.
  static constexpr std::size_t READ_AHEAD = 32;
  void write_readable_text_in_room(std::string_view text) {
#if defined(__SSE2__)
    const std::size_t n = text.size();
    if (n <= 32) [[likely]] {
      const auto* from = reinterpret_cast<const __m128i*>(text.data());
      const __m128i low = _mm_loadu_si128(from);
      const __m128i high = _mm_loadu_si128(from + 1);
      auto* to = reinterpret_cast<__m128i*>(block_.get() + block_fill_);
      _mm_storeu_si128(to, low);
      _mm_storeu_si128(to + 1, high);
      block_fill_ += n;
      // Bytes below 20h: those equal to their minimum with 1Fh.
      const __m128i control = _mm_set1_epi8(0x1F);
      const std::uint64_t below_blank =
          static_cast<unsigned>(
              _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(low, control), low))) |
          static_cast<std::uint64_t>(static_cast<unsigned>(
              _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(high, control), high))))
              << 16;
      if ((below_blank & ((std::uint64_t{1} << n) - 1)) == 0) [[likely]] {
        column_ = static_cast<std::uint8_t>(column_ + n);
      } else {
        column_ = column_after(column_, text);
      }
      return;
    }
#endif
    write_text_in_room(text);
  }
  void end_line_in_room() {
    block_[block_fill_] = '\r';
    block_[block_fill_ + 1] = '\n';
    block_fill_ += 2;
    column_ = 0;
  }
  void tab_to_in_room(int n) {
    put_tab_in_block(tab_stop(n));
  }

  // Hands over the waiting bytes and closes; closing a writer that is not open does nothing.
  void close(const CallSite& where = CallSite::current()) override;

  bool is_open() const {
    return open_;
  }
  // The run's checks, made before each operation; none when unset.
  void set_checks(RunChecks* checks) {
    checks_ = checks;
  }
  std::uint8_t column() const {
    return column_;
  }
  // The counter value that tab_to(n) aims at: it writes at most that many blanks.
  static std::uint8_t tab_stop(int n) {
    int target = n < 0 ? 0 : n;
    if (target > FILE_LINE_WIDTH) target %= FILE_LINE_WIDTH;
    return static_cast<std::uint8_t>(target > 0 ? target - 1 : 0);
  }

 private:
  // The counter after a text: printable bytes add 1 each (modulo 256), a CR sets it to 0. Most
  // texts hold no control byte at all, which eight bytes at a time tell.
  static std::uint8_t column_after(std::uint8_t column, std::string_view text) {
    if (!has_control_byte(text)) return static_cast<std::uint8_t>(column + text.size());
    const std::size_t carriage_return = text.rfind('\r');
    if (carriage_return != std::string_view::npos) {
      column = 0;
      text.remove_prefix(carriage_return + 1);
    }
    for (const char c : text) column += static_cast<unsigned char>(c) >= 0x20;
    return column;
  }
  static std::uint64_t load8(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  }
  static bool has_control_byte(std::string_view text) {
    constexpr std::uint64_t ONES = 0x0101010101010101;
    // Non-zero exactly when a byte of the word is below 20h.
    const auto below_blank = [](std::uint64_t w) { return (w - 0x20 * ONES) & ~w & 0x80 * ONES; };
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8) {
        if (below_blank(load8(p + i))) return true;
      }
      return below_blank(load8(p + n - 8)) != 0;
    }
    if (n >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, p + n - 4, 4);
      return below_blank(head | std::uint64_t{tail} << 32) != 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (static_cast<unsigned char>(p[i]) < 0x20) return true;
    }
    return false;
  }
  // Bytes behind those of a run of operations that the run may overwrite.
  static constexpr std::size_t ROOM_SLACK = 32;
  // tab_to in a block with room for its bytes and ROOM_SLACK more: the blanks go in whole
  // stretches of 32, which may run past them.
  void put_tab_in_block(std::uint8_t stop) {
    const bool new_line = stop < column_;
    const std::size_t blanks = new_line ? stop : stop - column_;
    char* out = block_.get() + block_fill_;
    if (new_line) {
      out[0] = '\r';
      out[1] = '\n';
      out += 2;
    }
    static constexpr char BLANKS[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::size_t done = 0;
    do {
      std::memcpy(out + done, BLANKS, 32);
      done += 32;
    } while (done < blanks);
    block_fill_ += blanks + (new_line ? 2 : 0);
    column_ = stop;
  }
  // Copies a text into the block, which has room for it; short texts without a library call.
  void put_in_block(std::string_view text) {
    char* out = block_.get() + block_fill_;
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n > 16) {
      std::memcpy(out, p, n);
    } else if (n >= 8) {
      const std::uint64_t head = load8(p), tail = load8(p + n - 8);
      std::memcpy(out, &head, 8);
      std::memcpy(out + n - 8, &tail, 8);
    } else if (n >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, p + n - 4, 4);
      std::memcpy(out, &head, 4);
      std::memcpy(out + n - 4, &tail, 4);
    } else {
      for (std::size_t i = 0; i < n; ++i) out[i] = p[i];
    }
    block_fill_ += n;
  }
  void check_run() const {
    if (checks_) checks_->check();
  }
  // The operations when their bytes do not fit in the block, the run already checked.
  void write_text_slowly(std::string_view text, const CallSite& where);
  void end_line_slowly(const CallSite& where);
  void tab_to_slowly(std::uint8_t stop, const CallSite& where);
  void append(std::string_view bytes, const CallSite& where);
  void hand_over(const CallSite& where);
  void put_to_file(const char* data, std::size_t size, const CallSite& where);
  // Closes the file and frees the channel; the host's answer to the close.
  platform::Refusal release();

  platform::FileSystem& file_system_;
  ChannelTable& channels_;
  RunChecks* checks_ = nullptr;
  bool open_ = false;
  platform::FileHandle handle_ = -1;
  std::unique_ptr<char[]> block_;
  std::size_t block_fill_ = 0;
  bool truncate_pending_ = false;
  std::uint8_t column_ = 0;
};

}  // namespace de103::textio
