/*
 * Hands out the input's bytes block by block and gathers lines, fields and CSV records from them.
 * next_byte serves block_ up to valid_; when that runs out, next_block_byte fetches a block from
 * ReadAhead, sets the file offsets and marks the new end with a sentinel for the fast scans. The
 * gathering rules get the reader itself as their byte source. open, resume_at and open_shared
 * reset the state through prepare and then attach the file. A reader made by open owns the handle
 * and the channel entry; one made by open_shared borrows the handle and tells its reads to the
 * owner, which stops in front of refusals met there.
 */
#include "datafile/sequential_reader.h"

#include <algorithm>
#include <new>
#include <string>

#include "datafile/block_size.h"
#include "datafile/file_lines.h"
#include "datafile/file_name_rules.h"
#include "datafile/refusal_failures.h"
#include "run/run_error.h"

// A text ending at the end of a full block has only the padding behind it, so the padding must
// cover the bytes promised to callers.
static_assert(de103::datafile::TEXT_READ_AHEAD < de103::datafile::FIELD_SCAN_PADDING,
              "a text in the block ends at its valid bytes at the latest");

namespace de103::datafile {
namespace {

using platform::Refusal;

}  // namespace

// Both references are kept and used again by the destructor, so they must outlive the reader.
SequentialReader::SequentialReader(platform::FileSystem& file_system, ChannelTable& channels)
    : file_system_(file_system), channels_(channels) {}

// A shared reader leaves the handle and the channel entry to its owner. The reading ahead stops
// before the handle is closed, so that no read is made on a closed one.
SequentialReader::~SequentialReader() {
  if (open_ && !shared_) {
    blocks_.reset();
    file_system_.close(handle_);
    channels_.remove(INPUT_CHANNEL);
  }
}

// The gathering room is kept from one opening to the next. The blocks are reused too, unless the
// caller wants fresh ones or another block size.
void SequentialReader::prepare(bool fresh_blocks, std::size_t block_size, SharedReads& told,
                               const run::CallSite& where) {
  if (!gathered_) {
    gathered_.reset(new (std::nothrow) char[GATHER_LIMIT + TEXT_READ_AHEAD]);
    if (!gathered_) run::fail_run(run::OUT_OF_MEMORY, where);
  }
  if (fresh_blocks || !blocks_ || block_size != block_size_) {
    blocks_.emplace(file_system_, block_size, FIELD_SCAN_PADDING, static_cast<char>(END_OF_TEXT));
    blocks_->set_on_interrupt([this] { on_interrupt(); });
    block_size_ = block_size;
  }
  if (!blocks_->ready()) {
    blocks_.reset();
    run::fail_run(run::OUT_OF_MEMORY, where);
  }
  blocks_->tell_reads_to(&told);
  block_ = blocks_->first_block();
  // With valid_ at 0 the first next_byte goes straight to next_block_byte, and the sentinel in
  // front stops a fast scan before it takes anything.
  valid_ = 0;
  position_ = 0;
  block_[0] = FIELD_SCAN_SENTINEL;
  stops_ = FieldStops{};
  data_remains_ = true;
  end_of_text_in_block_ = false;
  last_of_previous_block_ = 0;
}

void SequentialReader::open(const InputName& name, const run::CallSite& where) {
  const std::string path = file_system_path(name.name, file_system_, where);
  if (channels_.in_use(INPUT_CHANNEL) || channels_.holds_path(path, INPUT_CHANNEL, true)) {
    run::fail_run(run::FILE_ALREADY_OPEN, where);
  }
  // Done before the file is opened, so that running out of memory here leaves no handle to close.
  prepare(true, FILE_BLOCK_SIZE, reads_, where);
  // Refusals noted for a file opened earlier must not cut this one short.
  reads_.forget();
  refused_from_ = UINT64_MAX;
  const platform::OpenResult opened = name.long_name.empty()
                                          ? file_system_.open_read(path)
                                          : file_system_.open_read_alias(path, name.long_name);
  if (opened.refusal != Refusal::none) {
    blocks_.reset();
    run::fail_run(refusal_failure(FileOperation::open, opened.refusal), where);
  }
  blocks_->attach(opened.handle);

  try {
    channels_.enter(INPUT_CHANNEL,
                    {ChannelMode::reading, path, this, file_system_.identity(opened.handle)});
  } catch (const std::bad_alloc&) {
    // No memory for the channel's path.
    blocks_.reset();
    file_system_.close(opened.handle);
    run::fail_run(run::OUT_OF_MEMORY, where);
  }
  // Set only once the channel entry stands: after the failures above, the destructor finds nothing
  // to undo.
  open_ = true;
  shared_ = false;
  handle_ = opened.handle;
  block_offset_ = next_block_offset_ = 0;
  line_ends_ = 0;
  line_ends_known_ = true;
}

void SequentialReader::resume_at(std::uint64_t offset, const run::CallSite& where) {
  require_open(where);
  prepare(false, block_size_, reads_, where);
  blocks_->attach_at(handle_, offset);
  block_offset_ = next_block_offset_ = offset;
  // Away from the file's start the line ends in front are not known; fail_csv counts them only if
  // a failure has to name its line.
  line_ends_known_ = offset == 0;
  line_ends_ = 0;
}

// Takes at most `reach` bytes. With "ab" and an LF ahead, a reach of 3 stops behind the LF and
// gives true; a reach of 2 takes "ab" and gives false.
bool SequentialReader::skip_line_feed(std::uint64_t reach, const run::CallSite& where) {
  require_open(where);
  where_ = &where;
  for (std::uint64_t n = 0; n < reach; ++n) {
    const int byte = next_byte();
    if (byte == '\n') return true;
    if (byte == END_OF_DATA) return false;
  }
  return false;
}

std::optional<std::uint64_t> SequentialReader::shared_size() const {
  if (!open_ || !file_system_.positional_reads()) return std::nullopt;
  return file_system_.size_of(handle_);
}

void SequentialReader::open_shared(const SequentialReader& owner, std::uint64_t offset,
                                   std::size_t block_size, const run::CallSite& where) {
  // The reads are told to the owner's record, not to this reader's own, so that the owner can find
  // their refusals.
  prepare(false, block_size, owner.reads_, where);
  // Stays at the maximum while the reader is shared: only a refusal of its own reads fails it.
  refused_from_ = UINT64_MAX;
  blocks_->attach_at(owner.handle_, offset);
  open_ = true;
  shared_ = true;
  handle_ = owner.handle_;
  block_offset_ = next_block_offset_ = offset;
  line_ends_known_ = offset == 0;
  line_ends_ = 0;
}

int SequentialReader::next_block_byte() {
  if (!data_remains_) return END_OF_DATA;
  // The data ended inside the block just used up, so no further block is asked for.
  if (end_of_text_in_block_) {
    data_remains_ = false;
    return END_OF_DATA;
  }
  // The block was cut in front of a refused read, and the byte now needed lies at or behind it.
  if (block_end() >= refused_from_) {
    run::fail_run(refusal_failure(FileOperation::read, refused_as_), *where_);
  }
  // A stop signal that came while the run's own thread worked between two reads cannot cut
  // the next one short: acted on before it, since that read may block for good.
  if (stop_checks_) stop_checks_->check_stop();
  // Saved before next(), which allows the old block to be filled anew.
  last_of_previous_block_ = valid_ > 0 ? block_[valid_ - 1] : 0;
  const ReadAhead::Block next = blocks_->next();
  block_ = next.data;
  const platform::TransferResult got = next.got;
  block_offset_ = next_block_offset_;
  // Counts the bytes read, not those delivered: valid_ may be smaller after an end-of-text byte or
  // a cut.
  next_block_offset_ += got.count;
  if (got.refusal != Refusal::none) {
    run::fail_run(refusal_failure(FileOperation::read, got.refusal), *where_);
  }
  // The readers that read the file in place may have met a refusal of these bytes, or of the
  // data's end, that the host gives only once.
  if (!shared_) {
    // A read of 0 bytes at offset N still looks for refusals in front of N + 1, and so finds one
    // that began at N itself.
    take_refusals_before(block_offset_ + std::max<std::size_t>(got.count, 1));
    if (block_offset_ >= refused_from_) {
      run::fail_run(refusal_failure(FileOperation::read, refused_as_), *where_);
    }
  }
  // The end-of-text byte ends the data for good: nothing at or behind it is ever delivered.
  const char* const end_of_text = next.mark;
  valid_ = end_of_text ? static_cast<std::size_t>(end_of_text - block_) : got.count;
  end_of_text_in_block_ = end_of_text != nullptr;
  cut_at_refused_read();
  // The fast field scan stops here at the latest; the byte it covers is never delivered.
  block_[valid_] = FIELD_SCAN_SENTINEL;
  // The stops found so far belong to the block before.
  stops_ = FieldStops{};
  position_ = 0;
  // Either the file ended or its end-of-text byte came first in the block. A cut cannot leave the
  // block empty, since a refusal at its first byte has failed above.
  if (valid_ == 0) {
    data_remains_ = false;
    return END_OF_DATA;
  }
  return static_cast<unsigned char>(block_[position_++]);
}

// ReadAhead and the wait in refused_before both call this; a failure thrown here ends their
// waiting.
void SequentialReader::on_interrupt() {
  if (checks_) checks_->check_stop();
  if (stop_checks_) stop_checks_->check_stop();
  // Nothing reads what this reader would deliver any more.
  if (stop_ && stop_->load(std::memory_order_relaxed)) {
    run::fail_run(run::DEVICE_IO_ERROR, run::CallSite::current());
  }
}

// Keeps the earliest refusal together with its kind: with 9000 known, one at 8192 replaces it, and
// a later one at 12000 changes nothing.
void SequentialReader::take_refusals_before(std::uint64_t offset) {
  const std::optional<SharedReads::Refused> refused = refused_before(offset);
  if (refused && refused->at < refused_from_) {
    refused_from_ = refused->at;
    refused_as_ = refused->refusal;
  }
}

void SequentialReader::take_refusals() {
  if (!open_ || shared_) return;
  // One byte more than the block, to include a refused read that began right behind it.
  take_refusals_before(block_end() + 1);
  if (refused_from_ < offset()) return;  // delivered already: the next read fails
  // The cut moves the block's end, so the sentinel must move with it, and the stops found for the
  // longer block no longer hold.
  if (cut_at_refused_read()) {
    block_[valid_] = FIELD_SCAN_SENTINEL;
    stops_ = FieldStops{};
  }
}

// For a block at 65536 that reaches 131072 and a read refused at 70000, valid_ becomes 4464.
bool SequentialReader::cut_at_refused_read() {
  // Nor is a byte at or behind a refused read delivered, nor the end of the data there.
  const std::uint64_t end = block_end();
  // When the two are equal, an end-of-text byte sits exactly at the refused read. Its flag is
  // cleared below, so that next_block_byte reports the refusal instead of the data's end.
  if (end < refused_from_ || (end == refused_from_ && !end_of_text_in_block_)) return false;
  valid_ = static_cast<std::size_t>(refused_from_ - block_offset_);
  end_of_text_in_block_ = false;
  return true;
}

// The run is checked first, so a stop takes precedence over the failure for a reader that is not
// open.
void SequentialReader::require_open(const run::CallSite& where) const {
  check_run();
  if (!open_) run::fail_run(run::BAD_FILE_NAME_OR_NUMBER, where);
}

// The text returned still lies in gathered_, which the next gathering overwrites.
std::string_view SequentialReader::finish(Gathered result, std::string_view text,
                                          const run::CallSite& where) {
  switch (result) {
    case Gathered::nothing:
      run::fail_run_at(run::INPUT_PAST_END, offset(), where);
    case Gathered::too_long:
      // At the byte that did not fit, the last one taken.
      run::fail_run_at(run::ILLEGAL_FUNCTION_CALL, offset() - 1, where);
    case Gathered::complete:
      break;
  }
  return text;
}

std::string_view SequentialReader::read_line(const run::CallSite& where) {
  require_open(where);
  where_ = &where;
  Gathering line{gathered_.get()};
  const Gathered result = gather_line(*this, line);
  return finish(result, std::string_view(line.data, line.size), where);
}

std::string_view SequentialReader::read_gathered_field(const run::CallSite& where) {
  // Not require_open: read_field has checked the run already.
  if (!open_) run::fail_run(run::BAD_FILE_NAME_OR_NUMBER, where);
  where_ = &where;
  Gathering field{gathered_.get()};
  const Gathered result = gather_field(*this, field);
  return field_value(finish(result, std::string_view(field.data, field.size), where));
}

void SequentialReader::skip_byte_order_mark(const run::CallSite& where) {
  require_open(where);
  where_ = &where;
  // Only a mark at the file's very start counts. next_byte is called to bring in the first block,
  // and the byte is given back at once.
  if (offset() != 0 || next_byte() == END_OF_DATA) return;
  unread_byte();
  // Looks at the block in use alone: if the first read gave only two bytes, they stay as data.
  if (valid_ >= BYTE_ORDER_MARK.size() &&
      std::string_view(block_, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
    position_ = BYTE_ORDER_MARK.size();
  }
}

std::string_view SequentialReader::read_csv_line(const run::CallSite& where) {
  require_open(where);
  where_ = &where;
  Gathering line{gathered_.get()};
  // Counts straight into line_ends_, as no CSV failure that would need the count at the line's
  // start is raised here.
  const Gathered result = gather_csv_line(*this, line, line_ends_);
  return finish(result, std::string_view(line.data, line.size), where);
}

std::size_t SequentialReader::read_csv_header(const run::CallSite& where) {
  require_open(where);
  where_ = &where;
  begun_at_ = offset();
  RecordBytes bytes(record_bytes_);
  std::uint64_t line_ends = 0;
  const CsvHeader header = count_csv_header(*this, bytes, line_ends);
  if (header.failure != CsvFailure::none) fail_csv(header.failure, header.line, 0, 0, where);
  line_ends_ += line_ends;
  if (header.columns == 0) run::fail_run_at(run::INPUT_PAST_END, offset(), where);
  return header.columns;
}

bool SequentialReader::read_gathered_record(std::string_view* values, std::size_t column_count,
                                            const run::CallSite& where) {
  if (!open_) run::fail_run(run::BAD_FILE_NAME_OR_NUMBER, where);
  where_ = &where;
  begun_at_ = offset();
  if (spans_.size() < column_count) {
    try {
      spans_.resize(column_count);
    } catch (const std::bad_alloc&) {
      run::fail_run(run::OUT_OF_MEMORY, where);
    }
  }
  RecordBytes bytes(record_bytes_);
  std::uint64_t line_ends = 0;
  // Gathers positions rather than views, since record_bytes_ may move as it grows; the views are
  // made once the record is complete.
  const CsvRecord record = gather_csv_record(*this, bytes, spans_.data(), column_count, line_ends);
  if (record.failure != CsvFailure::none) {
    fail_csv(record.failure, record.line, record.values, column_count, where);
  }
  // Added even when no record was found, since line ends may have been passed on the way to the
  // data's end.
  line_ends_ += line_ends;
  if (!record.found) return false;
  for (std::size_t i = 0; i < column_count; ++i) {
    values[i] = std::string_view(record_bytes_.data() + spans_[i].start, spans_[i].size);
  }
  return true;
}

bool SequentialReader::RecordBytes::put(char c) {
  // Grows early enough to leave TEXT_READ_AHEAD bytes behind the last one stored: 4096 bytes at
  // first, then 8192 once 4064 are in use, as 4064 + 32 reaches 4096.
  if (size_ + TEXT_READ_AHEAD >= bytes_.size()) {
    try {
      bytes_.resize(std::max<std::size_t>(2 * bytes_.size(), 4096));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  bytes_[size_++] = c;
  return true;
}

// The line stays 0 when it cannot be told: for a shared reader, or when counting anew fails.
void SequentialReader::fail_csv(CsvFailure failure, std::uint64_t line_ends, std::size_t values,
                                std::size_t column_count, const run::CallSite& where) {
  // A reader of a part of the file, whose failures nobody is told, does not count its lines.
  std::uint64_t line = 0;
  if (line_ends_known_) {
    line = line_ends_ + line_ends + 1;
  } else if (!shared_) {
    if (const std::optional<std::uint64_t> before = count_line_ends(begun_at_)) {
      line = *before + line_ends + 1;
    }
  }
  switch (failure) {
    case CsvFailure::too_long:
      run::fail_run_at_line(run::ILLEGAL_FUNCTION_CALL, line, "a value of 32767 bytes or more",
                            where);
    case CsvFailure::unclosed_quote:
      run::fail_run_at_line(run::INPUT_PAST_END, line, "the quote opened here is not closed",
                            where);
    case CsvFailure::too_many_values:
      run::fail_run_at_line(
          run::SUBSCRIPT_OUT_OF_RANGE, line,
          std::to_string(values) + " values, the header has " + std::to_string(column_count),
          where);
    case CsvFailure::no_room:
      run::fail_run_at_line(run::OUT_OF_STRING_SPACE, line, {}, where);
    case CsvFailure::none:
      break;
  }
  run::fail_run(run::OUT_OF_STRING_SPACE, where);
}

// Reading in place is possible here: the count is asked for only after resume_at, which needs it
// as well. A failure thrown while counting gives nullopt, so that the CSV failure is still the one
// reported.
std::optional<std::uint64_t> SequentialReader::count_line_ends(std::uint64_t offset) {
  try {
    SequentialReader counter(file_system_, channels_);
    counter.open_shared(*this, 0);
    // A block at a time; `offset`, where a read began, lies in front of the data's end.
    LineCounter lines;
    while (counter.next_byte() != END_OF_DATA) {
      // Gives back the byte that brought the block in, so that the view covers the whole block;
      // position_ is then set to its end to make the next call fetch another.
      counter.unread_byte();
      const std::string_view block(counter.block_ + counter.position_,
                                   counter.valid_ - counter.position_);
      counter.position_ = counter.valid_;
      if (lines.take(block, offset)) break;
    }
    counter.close();
    return lines.line() - 1;
  } catch (...) {
    return std::nullopt;
  }
}

// Finding out may need a read, so the next block is brought in by taking a byte. Giving it back
// works across the change of block, as position_ is then 1.
bool SequentialReader::at_end_of_block(const run::CallSite& where) {
  require_open(where);
  where_ = &where;
  if (next_byte() == END_OF_DATA) return true;
  unread_byte();
  return false;
}

// open_ is cleared first, so that the destructor does not close the handle a second time. The
// gathering room stays for another opening.
void SequentialReader::close(const run::CallSite&) {
  if (!open_) return;
  open_ = false;
  blocks_.reset();  // stops the reading ahead
  block_ = nullptr;
  if (shared_) return;
  channels_.remove(INPUT_CHANNEL);
  file_system_.close(handle_);
}

}  // namespace de103::datafile
