#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "datafile/block_size.h"
#include "datafile/byte_kernels.h"
#include "datafile/channel_table.h"
#include "datafile/text_places.h"
#include "datafile/write_behind.h"
#include "platform/file_system.h"
#include "run/call_site.h"
#include "run/run_checks.h"

namespace de103::datafile {

// Writes the report file on channel 2: texts, CR LF line ends and tab stops reached with blanks.
//
// `column` counts the printable bytes (20h and up) since the last line end or CR, modulo 256;
// a target of tab_to left of it starts a new line first. A writer that measures in places
// (measure_in) counts the places of the characters instead, the text read as UTF-8
// (text_places.h): a text of bytes from 20h to 7Fh counts the same either way. Bytes wait in a
// block and reach the file when a byte arrives for a full block and at close; the file is cut to
// length 0 just before the first block goes out, so an existing report survives until then. A
// refused block is reported by the operation that handed it over, though with a file system that
// writes behind the writer the report may come with a later operation.
class ColumnWriter final : public OpenChannel {
 public:
  static constexpr int FILE_LINE_WIDTH = 255;

  ColumnWriter(platform::FileSystem& file_system, ChannelTable& channels);
  ~ColumnWriter();
  ColumnWriter(const ColumnWriter&) = delete;
  ColumnWriter& operator=(const ColumnWriter&) = delete;

  void create(std::string_view name, const run::CallSite& where = run::CallSite::current());
  // The three writing operations append straight to the block when their bytes fit in it (no
  // hand-over can then fall inside them); the rest is left to the general path.
  void write_text(std::string_view text, const run::CallSite& where = run::CallSite::current()) {
    check_run();
    if (open_ && text.size() <= FILE_BLOCK_SIZE - block_fill_) [[likely]] {
      block_fill_ = static_cast<std::size_t>(put_text(block_ + block_fill_, text) - block_);
      column_ = counted(column_, text);
      return;
    }
    write_text_slowly(text, where);
  }
  void end_line(const run::CallSite& where = run::CallSite::current()) {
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
  void tab_to(int n, const run::CallSite& where = run::CallSite::current()) {
    reach(tab_stop(n), where);
  }
  // tab_to(n) for an n whose tab_stop is `stop`, worked out beforehand.
  void reach(std::uint8_t stop, const run::CallSite& where = run::CallSite::current()) {
    check_run();
    if (open_ && FILE_LINE_WIDTH + 2 + ROOM_SLACK <= FILE_BLOCK_SIZE - block_fill_) [[likely]] {
      block_fill_ = static_cast<std::size_t>(put_tab(block_ + block_fill_, column_, stop) - block_);
      return;
    }
    tab_to_slowly(stop, where);
  }
  // Operations whose bytes are known beforehand to be at most `bytes` (a tab_to counts for its
  // line end and its blanks: 2 + tab_stop(n)) can be made as one, into a span of the block.
  // begin_span checks the run once, for all of them, and tells whether they fit in the block as
  // it stands; if so, the Span makes them, straight into the block, without a check, a look for
  // room or a hand-over, and end_span takes its bytes and counter. If not, the ordinary
  // operations make them. A span counts as `Measure` says, as the writer it is made for does.
  template <TextMeasure Measure>
  class BasicSpan {
   public:
    static constexpr TextMeasure MEASURE = Measure;
    void write_text(std::string_view text) {
      out_ = put_text(out_, text);
      column_ = column_after<Measure>(column_, text);
    }
    // A text followed by at least READ_AHEAD readable bytes, whatever they hold: a short one
    // is moved, and told free of control bytes, as one or two 32-byte stretches.
    template <ByteKernel Kernel = DefaultByteKernel>
    [[gnu::always_inline]] void write_readable_text(std::string_view text) {
      if (!put_readable_text<Kernel, Measure>(out_, column_, text)) write_text(text);
    }
    // A text known to hold only bytes from 20h to 7Fh, followed by at least READ_AHEAD readable
    // bytes: one of up to 64 bytes is moved as one or two 32-byte stretches.
    void write_printable_text(std::string_view text) {
      const std::size_t n = text.size();
      if (n <= 32) {
        std::memcpy(out_, text.data(), 32);
      } else if (n <= 64) {
        std::memcpy(out_, text.data(), 64);
      } else {
        std::memcpy(out_, text.data(), n);
      }
      out_ += n;
      column_ = static_cast<std::uint8_t>(column_ + n);
    }
    void end_line() {
      out_[0] = '\r';
      out_[1] = '\n';
      out_ += 2;
      column_ = 0;
    }
    void tab_to(int n) { reach(tab_stop(n)); }
    // The cells of columns `first` to `count` - 1 of a row, in one go for as long as they are
    // short: each column's blanks up to its tab stop `stops[column]` and its value of `values`
    // (for an empty one `mark`, two bytes with READ_AHEAD readable ones behind), exactly as
    // reach and write_readable_text write them, while the stop lies at or right of the counter
    // and the value is at most 32 bytes free of control bytes (and, counted in places, of bytes
    // above 7Fh, which are left to write_readable_text). Each value has READ_AHEAD
    // readable bytes behind it. Returns the first column not written, for the ordinary
    // operations to go on with.
    template <ByteKernel Kernel = DefaultByteKernel>
    [[gnu::always_inline]] int write_short_cells(const std::uint8_t* stops,
                                                 const std::string_view* values, int first,
                                                 int count, const char* mark) {
      char* out = out_;
      int counter = column_;  // may pass 255 with the last value: kept modulo 256 below
      char* blank_end = out;  // the bytes from `out` up to here are blanks
      int column = first;
      for (; column < count; ++column) {
        const int stop = stops[column];
        if (stop < counter) break;  // a new line first
        std::string_view value = values[column];
        if (value.empty()) value = std::string_view(mark, 2);
        const std::size_t n = value.size();
        if (n > 32) break;
        char* const cell = out + (stop - counter);
        while (blank_end < cell) {
          std::memcpy(blank_end, BLANK_STRETCH, 32);
          blank_end += 32;
        }
        std::uint64_t controls = Kernel::copy_32(cell, value.data());
        if constexpr (Measure == TextMeasure::places)
          controls |= Kernel::high_bytes_32(value.data());
        if ((controls & ((std::uint64_t{1} << n) - 1)) != 0) break;
        // The blanks up to the next stop, in the bytes behind the value.
        std::memcpy(cell + n, BLANK_STRETCH, 32);
        out = cell + n;
        blank_end = out + 32;
        counter = stop + static_cast<int>(n);
      }
      out_ = out;
      column_ = static_cast<std::uint8_t>(counter);
      return column;
    }
    // tab_to(n) for an n whose tab_stop is `stop`, worked out beforehand.
    void reach(std::uint8_t stop) { out_ = put_tab(out_, column_, stop); }

    // A span of memory of one's own, from `out` on, the counter standing at `column`: it lays
    // out the same bytes as into the writer's block, and needs room for them and ROOM_SLACK
    // more.
    static BasicSpan into(char* out, std::uint8_t column) {
      BasicSpan span;
      span.out_ = out;
      span.column_ = column;
      return span;
    }
    char* end() const { return out_; }
    std::uint8_t column() const { return column_; }

   private:
    friend class ColumnWriter;
    char* out_ = nullptr;
    std::uint8_t column_ = 0;
  };
  using Span = BasicSpan<TextMeasure::bytes>;
  using PlacesSpan = BasicSpan<TextMeasure::places>;
  static constexpr std::size_t READ_AHEAD = 32;
  template <TextMeasure Measure>
  bool begin_span(std::size_t bytes, BasicSpan<Measure>& span) {
    check_run();
    if (!open_ || bytes + ROOM_SLACK > FILE_BLOCK_SIZE - block_fill_) return false;
    span.out_ = block_ + block_fill_;
    span.column_ = column_;
    return true;
  }
  template <TextMeasure Measure>
  void end_span(const BasicSpan<Measure>& span) {
    block_fill_ = static_cast<std::size_t>(span.out_ - block_);
    column_ = span.column_;
  }
  // The ordinary operations in the form of a Span's, each told the one place `where`.
  class At {
   public:
    At(ColumnWriter& writer, const run::CallSite& where) : writer_(writer), where_(where) {}
    void write_text(std::string_view text) { writer_.write_text(text, where_); }
    template <ByteKernel Kernel = DefaultByteKernel>
    void write_readable_text(std::string_view text) {
      writer_.write_text(text, where_);
    }
    void write_printable_text(std::string_view text) { writer_.write_text(text, where_); }
    void end_line() { writer_.end_line(where_); }
    void tab_to(int n) { writer_.tab_to(n, where_); }
    void reach(std::uint8_t stop) { writer_.reach(stop, where_); }
    // The ordinary operations write every cell: none is written here.
    template <ByteKernel Kernel = DefaultByteKernel>
    int write_short_cells(const std::uint8_t*, const std::string_view*, int first, int,
                          const char*) {
      return first;
    }

   private:
    ColumnWriter& writer_;
    const run::CallSite where_;
  };
  // Makes put(out), operations whose bytes are at most `bytes` as for begin_span, on a span into
  // the block when they fit in it, else on the ordinary operations, told `where`. `Measure` is
  // the writer's own (measure_in).
  template <TextMeasure Measure = TextMeasure::bytes, class Put>
  [[gnu::always_inline]] void write_bounded(std::size_t bytes, Put&& put,
                                            const run::CallSite& where = run::CallSite::current()) {
    if (BasicSpan<Measure> span; begin_span(bytes, span)) {
      put(span);
      end_span(span);
    } else {
      At ordinary(*this, where);
      put(ordinary);
    }
  }

  // Bytes laid out beforehand by spans into memory, which leave the counter at `column`; they go
  // to the file in the same blocks as the operations that make them would send.
  void write_laid_out(std::string_view bytes, std::uint8_t column,
                      const run::CallSite& where = run::CallSite::current());

  // Hands over the waiting bytes and closes; closing a writer that is not open does nothing.
  void close(const run::CallSite& where = run::CallSite::current()) override;

  // From now on the blocks of the file are written as they are handed over, unless they are
  // written behind already (WriteBehind::write_in_place).
  void write_in_place() {
    if (blocks_) blocks_->write_in_place();
  }

  // The run's checks, made before each operation; none when unset. A write that a signal
  // interrupts acts on a stop signal at once; once the run stops, it is given up.
  void set_checks(run::RunChecks* checks) {
    checks_ = checks;
    if (blocks_) blocks_->set_checks(checks);
  }
  std::uint8_t column() const { return column_; }
  // How the counter counts the texts written from now on: in bytes (as from each create on) or
  // in the places of the characters of UTF-8.
  void measure_in(TextMeasure measure) { measure_ = measure; }
  TextMeasure measure() const { return measure_; }
  // The counter value that tab_to(n) aims at: it writes at most that many blanks.
  static std::uint8_t tab_stop(int n) {
    int target = n < 0 ? 0 : n;
    if (target > FILE_LINE_WIDTH) target %= FILE_LINE_WIDTH;
    return static_cast<std::uint8_t>(target > 0 ? target - 1 : 0);
  }

 private:
  // The counter after a text: printable bytes add 1 each (modulo 256), a CR sets it to 0. Most
  // texts hold no control byte at all, which the kernel tells. In places, the characters behind
  // the last CR add their places (a CR is never part of a longer character).
  template <TextMeasure Measure = TextMeasure::bytes>
  static std::uint8_t column_after(std::uint8_t column, std::string_view text) {
    if constexpr (Measure == TextMeasure::places) {
      if (is_plain_ascii(text.data(), text.size())) [[likely]]
        return static_cast<std::uint8_t>(column + text.size());
      const std::size_t carriage_return = text.rfind('\r');
      if (carriage_return != std::string_view::npos) {
        column = 0;
        text.remove_prefix(carriage_return + 1);
      }
      return static_cast<std::uint8_t>(column + mixed_text_places(text));
    } else {
      if (!DefaultByteKernel::has_control_byte(text.data(), text.size()))
        return static_cast<std::uint8_t>(column + text.size());
      const std::size_t carriage_return = text.rfind('\r');
      if (carriage_return != std::string_view::npos) {
        column = 0;
        text.remove_prefix(carriage_return + 1);
      }
      for (const char c : text) column += static_cast<unsigned char>(c) >= 0x20;
      return column;
    }
  }
  // column_after by the writer's own measure.
  std::uint8_t counted(std::uint8_t column, std::string_view text) const {
    return measure_ == TextMeasure::places ? column_after<TextMeasure::places>(column, text)
                                           : column_after(column, text);
  }
  static std::uint64_t load8(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  }

 public:
  // Bytes behind those of the operations of a span that the span may overwrite.
  static constexpr std::size_t ROOM_SLACK = 32;

 private:
  static constexpr char BLANK_STRETCH[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                             ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                             ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  // tab_to at `out`, with room for its bytes and ROOM_SLACK more: the blanks go in whole
  // stretches of 32, which may run past them. Returns where the next byte goes.
  static char* put_tab(char* out, std::uint8_t& column, std::uint8_t stop) {
    const bool new_line = stop < column;
    const std::size_t blanks = new_line ? stop : stop - column;
    if (new_line) {
      out[0] = '\r';
      out[1] = '\n';
      out += 2;
    }
    std::size_t done = 0;
    do {
      std::memcpy(out + done, BLANK_STRETCH, 32);
      done += 32;
    } while (done < blanks);
    column = stop;
    return out + blanks;
  }
  // Moves a text of at most 64 bytes with READ_AHEAD readable bytes behind it, with room for its
  // bytes and ROOM_SLACK more at `out`, and counts it; false, doing nothing, for a longer one.
  template <ByteKernel Kernel, TextMeasure Measure>
  [[gnu::always_inline]] static bool put_readable_text(char*& out, std::uint8_t& column,
                                                       std::string_view text) {
    const std::size_t n = text.size();
    if (n > 64) return false;
    std::uint64_t controls = Kernel::copy_32(out, text.data());
    if (n > 32) controls |= std::uint64_t{Kernel::copy_32(out + 32, text.data() + 32)} << 32;
    // In places, a byte above 7Fh needs the characters counted.
    if constexpr (Measure == TextMeasure::places) {
      controls |= Kernel::high_bytes_32(text.data());
      if (n > 32) controls |= std::uint64_t{Kernel::high_bytes_32(text.data() + 32)} << 32;
    }
    // Only the text's own bytes count.
    if (n < 64) controls &= (std::uint64_t{1} << n) - 1;
    out += n;
    column =
        controls == 0 ? static_cast<std::uint8_t>(column + n) : column_after<Measure>(column, text);
    return true;
  }
  // Copies a text to `out`, which has room for it; texts of up to 64 bytes without a library
  // call, as a head and a tail that may overlap. Returns where the next byte goes.
  static char* put_text(char* out, std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n > 64) {
      std::memcpy(out, p, n);
    } else if (n > 32) {
      copy_head_and_tail<32>(out, p, n);
    } else if (n > 16) {
      copy_head_and_tail<16>(out, p, n);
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
    return out + n;
  }
  // The first and the last `Size` bytes of a text of `Size` to 2 * `Size` bytes.
  template <std::size_t Size>
  static void copy_head_and_tail(char* out, const char* p, std::size_t n) {
    char head[Size], tail[Size];
    std::memcpy(head, p, Size);
    std::memcpy(tail, p + n - Size, Size);
    std::memcpy(out, head, Size);
    std::memcpy(out + n - Size, tail, Size);
  }
  void check_run() const {
    if (checks_) checks_->check();
  }
  // The operations when their bytes do not fit in the block, the run already checked.
  void write_text_slowly(std::string_view text, const run::CallSite& where);
  void end_line_slowly(const run::CallSite& where);
  void tab_to_slowly(std::uint8_t stop, const run::CallSite& where);
  void append(std::string_view bytes, const run::CallSite& where);
  void hand_over(const run::CallSite& where);
  // Fails the run for a refused write, closing the file first when the disk is full.
  void raise(const std::optional<WriteBehind::Refused>& refused);
  // Closes the file and frees the channel; the host's answer to the close.
  platform::Refusal release();

  platform::FileSystem& file_system_;
  ChannelTable& channels_;
  run::RunChecks* checks_ = nullptr;
  bool open_ = false;
  platform::FileHandle handle_ = -1;
  std::optional<WriteBehind> blocks_;
  char* block_ = nullptr;  // blocks_->block() while open
  std::size_t block_fill_ = 0;
  bool truncate_pending_ = false;
  std::uint8_t column_ = 0;
  TextMeasure measure_ = TextMeasure::bytes;
};

}  // namespace de103::datafile
