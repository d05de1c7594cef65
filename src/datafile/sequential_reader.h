#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/block_fields.h"
#include "datafile/block_size.h"
#include "datafile/channel_table.h"
#include "datafile/csv_block.h"
#include "datafile/csv_record_walk.h"
#include "datafile/csv_rules.h"
#include "datafile/field_rules.h"
#include "datafile/read_ahead.h"
#include "datafile/shared_reads.h"
#include "platform/file_system.h"
#include "platform/processors.h"
#include "run/call_site.h"
#include "run/run_checks.h"

namespace de103::datafile {

// Readable bytes behind every text that read_field and read_fields return.
inline constexpr std::size_t TEXT_READ_AHEAD = 32;

// The name under which the reader opens its file, and, where the name's last component is a
// "~1" alias, the long name that the user typed for it (empty otherwise): the alias then opens
// the entry of that long name in the alias' folder where the alias matches it, though other long
// names may share the alias.
struct InputName {
  InputName(std::string_view name, std::string_view long_name = {})
      : name(name), long_name(long_name) {}
  InputName(const char* name) : name(name) {}
  InputName(const std::string& name) : name(name) {}

  std::string_view name;
  std::string_view long_name;
};

// Reads the input data file on channel 1 as lines and comma-separated fields, from its first
// byte to its end or to the first end-of-text byte (1Ah), whichever comes first.
//
// The texts returned by read_line and read_field stay valid until the next read. Every text
// that read_field and read_fields return is followed by at least TEXT_READ_AHEAD readable
// bytes, whatever they hold.
//
// The failures that the reading rules meet tell the offset of the byte where they were met
// (RunError::offset): "Input past end of file" the data's end (its end-of-text byte, or the
// file's end), "Illegal function call" the byte that did not fit.
//
// Readers of one file on several threads each write their own state for every field: each
// takes cache lines of its own.
class alignas(platform::CACHE_LINE_BYTES) SequentialReader final : public OpenChannel {
 public:
  static constexpr unsigned char END_OF_TEXT = 0x1A;

  SequentialReader(platform::FileSystem& file_system, ChannelTable& channels);
  ~SequentialReader();
  SequentialReader(const SequentialReader&) = delete;
  SequentialReader& operator=(const SequentialReader&) = delete;

  void open(const InputName& name, const run::CallSite& where = run::CallSite::current());
  // Reads the file that `owner` has open from `offset` (a byte of the file) on, on the
  // caller's thread and outside the table of open files, with the same rules as from the
  // start; the owner's own reading is left alone, and the owner must stay open until this
  // reader is closed. Only where the file system can read in place (shared_size tells). The
  // run is not checked. The blocks read are of `block_size` bytes.
  void open_shared(const SequentialReader& owner, std::uint64_t offset,
                   std::size_t block_size = FILE_BLOCK_SIZE,
                   const run::CallSite& where = run::CallSite::current());
  // The reads of a reader opened with open_shared that begin at or behind `offset` read a few
  // KB at first (ReadAhead::read_short_from), for a part that needs only a record's end there.
  void read_short_from(std::uint64_t offset) {
    if (blocks_) blocks_->read_short_from(offset);
  }
  // Goes on reading at `offset`, a byte of the file, as though the bytes in front of it had
  // just been read; from there on the blocks are read in place. Only where shared_size tells.
  void resume_at(std::uint64_t offset, const run::CallSite& where = run::CallSite::current());
  // Whether the last byte delivered was an LF.
  bool follows_line_feed() const {
    return position_ > 0 ? block_[position_ - 1] == '\n' : last_of_previous_block_ == '\n';
  }
  // Skips the bytes up to and with the next LF, if one comes within `reach` bytes; false when
  // none does, or the data ends first.
  bool skip_line_feed(std::uint64_t reach, const run::CallSite& where = run::CallSite::current());
  // A host may refuse a read once and give its bytes to the next one. So that the run meets
  // such a refusal where the reader alone would, whoever made the read, a reader opened with
  // open delivers no byte at or behind a read of its file that the host refused to it, to its
  // reading ahead, or to a reader opened with open_shared on it: the operation that needs that
  // byte fails as though the read had been its own.
  //
  // The first such refused read that began in front of `offset`, once every read begun in
  // front of `offset` has ended.
  std::optional<SharedReads::Refused> refused_before(std::uint64_t offset) {
    return reads_.refused_before(offset, [this] { on_interrupt(); });
  }
  // Takes in the refused reads of the bytes of the block in use and of the byte behind it, for
  // a reader that goes on reading where others read; later blocks are looked at as they come.
  void take_refusals();
  // Whether open_shared may be used on this open reader, and the size of its file then.
  std::optional<std::uint64_t> shared_size() const;
  std::string_view read_line(const run::CallSite& where = run::CallSite::current());
  std::string_view read_field(const run::CallSite& where = run::CallSite::current()) {
    check_run();
    // Most fields stand whole in the block and are returned from there, uncopied.
    if (BlockField field;
        open_ && gather_field_in_block(block_, position_, valid_, stops_, field)) {
      position_ = field.next;
      return field_value(field.gathered);
    }
    return read_gathered_field(where);
  }
  // Up to `capacity` fields, each as read_field would return it, all taken from the block in
  // one go: the run is checked once, before any of them. Returns 0 when the next field must be
  // read with read_field (it needs the byte rules, or the block is used up); the texts stay
  // valid until the next read.
  std::size_t read_fields(std::string_view* values, std::size_t capacity) {
    check_run();
    if (!open_) return 0;
    return gather_fields_in_block(block_, position_, valid_, stops_, values, capacity);
  }
  // As read_fields, each value handed to put(index, value) as it is taken, for a reader that
  // keeps none of them; without a capacity, the fields are taken up to one that needs the byte
  // rules or to the block's end.
  template <class Put>
  std::size_t read_fields_into(Put& put) {
    check_run();
    if (!open_) return 0;
    return gather_fields_in_block(block_, position_, valid_, stops_, put, UNBOUNDED_FIELDS);
  }

  // Standard CSV (csv_rules.h), for a file read by those rules alone from its first byte on.
  // Their failures tell the line of the file where they were met, counted from 1 at its first
  // byte: where the record began, or for a value that is too long or whose quote is not closed,
  // where the value began.
  //
  // Passes over the UTF-8 byte-order mark at the file's start, if the first block holds it.
  void skip_byte_order_mark(const run::CallSite& where = run::CallSite::current());
  // The rest of the line, a title, as gather_csv_line cuts it.
  std::string_view read_csv_line(const run::CallSite& where = run::CallSite::current());
  // The columns of the header line, the first line with a value; "Input past end of file" when
  // none comes.
  std::size_t read_csv_header(const run::CallSite& where = run::CallSite::current());
  // The next record, as `column_count` values (at least 1) into `values`; false when the data
  // ends before another one. The texts stay valid until the next read, and each has
  // TEXT_READ_AHEAD readable bytes behind it.
  bool read_record(std::string_view* values, std::size_t column_count,
                   const run::CallSite& where = run::CallSite::current()) {
    check_run();
    if (open_) [[likely]] {
      if (const std::size_t next = csv_record_in_block(block_, position_, valid_, stops_, values,
                                                       column_count, line_ends_)) {
        position_ = next;
        return true;
      }
    }
    return read_gathered_record(values, column_count, where);
  }
  // Up to `capacity` records (at least 1), each as read_record would give it, put one behind
  // the other into `values` (room for `capacity` times `column_count`), all taken from the
  // block in one go: the run is checked once, before any of them. Returns 0 when the next
  // record must be read with read_record (it needs the rules, or the block is used up); the
  // texts stay valid until the next read.
  std::size_t read_records(std::string_view* values, std::size_t column_count,
                           std::size_t capacity) {
    check_run();
    if (!open_) return 0;
    return gather_csv_records_in_block(block_, position_, valid_, stops_, values, column_count,
                                       capacity, line_ends_);
  }

  bool at_end(const run::CallSite& where = run::CallSite::current()) {
    // Inside the block the answer is known without a read.
    if (open_ && position_ < valid_) [[likely]] {
      check_run();
      return false;
    }
    return at_end_of_block(where);
  }
  // Closing a reader that is not open does nothing.
  void close(const run::CallSite& where = run::CallSite::current()) override;

  // The place in the file of the next byte to deliver, counted from the file's first byte.
  std::uint64_t offset() const { return block_offset_ + position_; }
  // The place behind the last byte that read_fields can take without another read.
  std::uint64_t block_end() const { return block_offset_ + valid_; }
  platform::FileSystem& file_system() const { return file_system_; }
  ChannelTable& channels() const { return channels_; }
  run::RunChecks* checks() const { return checks_; }
  // The run's checks, made before each operation; none when unset. A read that a signal
  // interrupts acts on a stop signal at once.
  void set_checks(run::RunChecks* checks) { checks_ = checks; }
  // For a reader on a thread that is not the run's: once `stop` is set, a read that a signal
  // interrupts fails instead of being made again.
  void set_stop_flag(const std::atomic<bool>* stop) { stop_ = stop; }
  // For a reader on the run's own thread whose operations are not the run's: a stop signal is
  // acted on before each read of a block and at once in a read that a signal interrupts, and
  // nothing else is checked.
  void set_stop_checks(run::RunChecks* checks) { stop_checks_ = checks; }

  // The byte source of the field rules.
  int next_byte() {
    if (position_ < valid_) return static_cast<unsigned char>(block_[position_++]);
    return next_block_byte();
  }
  void unread_byte() { --position_; }

 private:
  // A capacity that no block reaches: a field takes a byte at least.
  static constexpr std::size_t UNBOUNDED_FIELDS = std::size_t{1} << 40;
  // Keeps the bytes of one line or field, up to the limit.
  struct Gathering {
    char* data;
    std::size_t size = 0;
    bool put(char c) {
      if (size == GATHER_LIMIT - 1) return false;
      data[size++] = c;
      return true;
    }
  };

  int next_block_byte();
  // For a read that a signal interrupted, before it is made again.
  void on_interrupt();
  bool at_end_of_block(const run::CallSite& where);
  // Takes in the refusals that the file's other readers met in front of `offset`.
  void take_refusals_before(std::uint64_t offset);
  // Ends the block in use in front of the refused read, when it reaches that far; whether it did.
  bool cut_at_refused_read();
  void check_run() const {
    if (checks_) checks_->check();
  }
  void require_open(const run::CallSite& where) const;
  // Makes the block ring and the gathering room, and resets the reading state; the reads are
  // told to `told`.
  void prepare(bool fresh_blocks, std::size_t block_size, SharedReads& told,
               const run::CallSite& where);
  // read_field for a field that the byte rules must gather, the run already checked.
  std::string_view read_gathered_field(const run::CallSite& where);
  std::string_view finish(Gathered result, std::string_view text, const run::CallSite& where);
  // read_record for a record that the byte rules must gather.
  bool read_gathered_record(std::string_view* values, std::size_t column_count,
                            const run::CallSite& where);
  // Ends the run with a failure of the CSV rules, met `line_ends` line ends behind the place
  // where the present read of a header or record began (begun_at_).
  [[noreturn]] void fail_csv(CsvFailure failure, std::uint64_t line_ends, std::size_t values,
                             std::size_t column_count, const run::CallSite& where);
  // The line ends in front of the file's byte `offset`, counted anew from the file's start by a
  // reader of its own; nullopt when they cannot be counted.
  std::optional<std::uint64_t> count_line_ends(std::uint64_t offset);
  // The bytes of the record that the byte rules gather, with TEXT_READ_AHEAD bytes behind them.
  class RecordBytes {
   public:
    explicit RecordBytes(std::vector<char>& bytes) : bytes_(bytes) {}
    bool put(char c);
    std::size_t size() const { return size_; }
    void cut(std::size_t size) { size_ = size; }

   private:
    std::vector<char>& bytes_;
    std::size_t size_ = 0;
  };

  platform::FileSystem& file_system_;
  ChannelTable& channels_;
  run::RunChecks* checks_ = nullptr;
  run::RunChecks* stop_checks_ = nullptr;
  const std::atomic<bool>* stop_ = nullptr;
  bool open_ = false;
  bool shared_ = false;  // opened with open_shared: the handle is the owner's
  platform::FileHandle handle_ = -1;
  std::optional<ReadAhead> blocks_;
  char* block_ = nullptr;             // FIELD_SCAN_PADDING bytes longer, see next_block_byte
  std::unique_ptr<char[]> gathered_;  // TEXT_READ_AHEAD bytes longer
  std::size_t valid_ = 0;
  std::size_t block_size_ = 0;
  std::uint64_t block_offset_ = 0;       // of block_'s first byte in the file
  std::uint64_t next_block_offset_ = 0;  // of the next block's
  FieldStops stops_;
  std::size_t position_ = 0;
  bool data_remains_ = false;
  bool end_of_text_in_block_ = false;
  char last_of_previous_block_ = 0;  // the last byte of the block in front of the one in use
  // The reads of the file by every reader that reads it in place, when this one opened it.
  mutable SharedReads reads_;
  std::uint64_t refused_from_ = UINT64_MAX;  // no byte at or behind it is delivered
  platform::Refusal refused_as_ = platform::Refusal::none;
  const run::CallSite* where_ = nullptr;  // the operation in progress, for read failures
  // The CSV rules' line ends passed since the file's first byte, while they are known: from
  // open on, until the reading moves elsewhere (resume_at, open_shared).
  std::uint64_t line_ends_ = 0;
  bool line_ends_known_ = true;
  std::uint64_t begun_at_ = 0;  // the offset where the present CSV read began
  std::vector<char> record_bytes_;
  std::vector<CsvSpan> spans_;
};

}  // namespace de103::datafile
