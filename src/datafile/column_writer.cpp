#include "datafile/column_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "datafile/block_size.h"
#include "datafile/file_name_rules.h"
#include "datafile/refusal_failures.h"
#include "platform/stop_signals.h"
#include "run/run_error.h"

namespace de103::datafile {
namespace {

using platform::Refusal;

// The blanks of the longest tab_to: from column 0 to 254.
constexpr auto BLANKS = [] {
  std::array<char, ColumnWriter::FILE_LINE_WIDTH> blanks{};
  blanks.fill(' ');
  return blanks;
}();

// Every failure of the writer is the report's, but a lack of memory, which is the run's.
[[noreturn]] void fail(int number, const run::CallSite& where) {
  const bool of_memory = number == run::OUT_OF_MEMORY || number == run::OUT_OF_STRING_SPACE;
  run::fail_run(number, where, of_memory ? run::FailedFile::input : run::FailedFile::report);
}

// The path of the report's name, whose refusal by the file-name rules is the report's too.
std::string report_path(std::string_view name, platform::FileSystem& file_system,
                        const run::CallSite& where) {
  try {
    return file_system_path(name, file_system, where);
  } catch (const run::RunError& error) {
    throw run::RunError(error.number(), error.place(), run::FailedFile::report);
  }
}

}  // namespace

ColumnWriter::ColumnWriter(platform::FileSystem& file_system, ChannelTable& channels)
    : file_system_(file_system), channels_(channels) {}

ColumnWriter::~ColumnWriter() {
  if (open_) release();
}

void ColumnWriter::create(std::string_view name, const run::CallSite& where) {
  const std::string path = report_path(name, file_system_, where);
  if (channels_.in_use(REPORT_CHANNEL) || channels_.holds_path(path, REPORT_CHANNEL, false)) {
    fail(run::FILE_ALREADY_OPEN, where);
  }
  // The same file reached by another name (a link, another spelling) is as open as by its own:
  // the report must never cut the file it is made from.
  if (const std::optional<platform::FileId> file = file_system_.identity(path);
      file && channels_.holds_file(*file, REPORT_CHANNEL)) {
    fail(run::FILE_ALREADY_OPEN, where);
  }
  blocks_.emplace(file_system_, FILE_BLOCK_SIZE);
  if (!blocks_->ready()) {
    blocks_.reset();
    fail(run::OUT_OF_MEMORY, where);
  }
  platform::OpenResult opened = file_system_.open_write(path);
  if (opened.refusal == Refusal::file_not_found) {
    if (const Refusal refused = file_system_.create_empty(path); refused != Refusal::none) {
      fail(refusal_failure(FileOperation::create, refused), where);
    }
    opened = file_system_.open_write(path);
  }
  if (opened.refusal != Refusal::none) {
    fail(refusal_failure(FileOperation::create, opened.refusal), where);
  }
  blocks_->attach(opened.handle);
  blocks_->set_checks(checks_);
  block_ = blocks_->block();

  try {
    channels_.enter(REPORT_CHANNEL,
                    {ChannelMode::writing, path, this, file_system_.identity(opened.handle)});
  } catch (const std::bad_alloc&) {
    // No memory for the channel's path: the file goes as it came, nothing written to it.
    blocks_.reset();
    file_system_.close(opened.handle);
    run::fail_run(run::OUT_OF_MEMORY, where);
  }
  open_ = true;
  handle_ = opened.handle;
  column_ = 0;
  measure_ = TextMeasure::bytes;
  block_fill_ = 0;
  truncate_pending_ = true;
}

void ColumnWriter::write_text_slowly(std::string_view text, const run::CallSite& where) {
  if (!open_) fail(run::BAD_FILE_NAME_OR_NUMBER, where);
  append(text, where);
  column_ = counted(column_, text);  // wraps from 255 to 0 without a line end
}

void ColumnWriter::end_line_slowly(const run::CallSite& where) {
  if (!open_) fail(run::BAD_FILE_NAME_OR_NUMBER, where);
  append("\r\n", where);
  column_ = 0;
}

void ColumnWriter::tab_to_slowly(std::uint8_t stop, const run::CallSite& where) {
  if (!open_) fail(run::BAD_FILE_NAME_OR_NUMBER, where);
  if (stop < column_) {
    append("\r\n", where);
    column_ = 0;
  }
  if (stop > column_) {
    append(std::string_view(BLANKS.data(), stop - column_), where);
    column_ = stop;
  }
}

void ColumnWriter::write_laid_out(std::string_view bytes, std::uint8_t column,
                                  const run::CallSite& where) {
  check_run();
  if (!open_) fail(run::BAD_FILE_NAME_OR_NUMBER, where);
  while (!bytes.empty()) {
    if (block_fill_ == FILE_BLOCK_SIZE) hand_over(where);
    const std::size_t count = std::min(FILE_BLOCK_SIZE - block_fill_, bytes.size());
    std::memcpy(block_ + block_fill_, bytes.data(), count);
    block_fill_ += count;
    bytes.remove_prefix(count);
  }
  column_ = column;
}

void ColumnWriter::append(std::string_view bytes, const run::CallSite& where) {
  while (!bytes.empty()) {
    if (block_fill_ == FILE_BLOCK_SIZE) {
      hand_over(where);
      // The rest of a long text goes to the file in one write, past the block.
      if (bytes.size() >= FILE_BLOCK_SIZE) {
        raise(blocks_->write_now(bytes.data(), bytes.size(), where));
        return;
      }
    }
    const std::size_t count = std::min(FILE_BLOCK_SIZE - block_fill_, bytes.size());
    std::memcpy(block_ + block_fill_, bytes.data(), count);
    block_fill_ += count;
    bytes.remove_prefix(count);
  }
}

void ColumnWriter::hand_over(const run::CallSite& where) {
  if (block_fill_ == 0 && !truncate_pending_) return;
  const std::size_t count = block_fill_;
  const bool cut = truncate_pending_;
  // Before the hand-over, which a stop signal may leave: the bytes and the cut are on their way.
  block_fill_ = 0;
  truncate_pending_ = false;
  const std::optional<WriteBehind::Refused> refused = blocks_->hand_over(count, cut, where);
  block_ = blocks_->block();
  raise(refused);
}

void ColumnWriter::raise(const std::optional<WriteBehind::Refused>& refused) {
  if (!refused) return;
  const Refusal refusal = refused->put.refusal;
  // Given up as the run stops: the file keeps what it took, and the run ends by the signal.
  if (refusal == Refusal::interrupted) return;
  if (refusal == Refusal::broken_pipe) {
    // A report into a pipe (the command line's standard output) that nobody reads any more:
    // the writer is closed at once, and the run ends as a filter's does, by the signal of a
    // closed pipe, without a failure to report.
    release();
    throw run::RunSignal(platform::StopSignals::closed_pipe_signal());
  }
  if (refused->cut) fail(refusal_failure(FileOperation::write, refusal), refused->where);
  if (refusal == Refusal::none || refusal == Refusal::disk_full) {
    // The bytes the disk took stay in the file; the writer is closed at once.
    release();
    fail(run::DISK_FULL, refused->where);
  }
  fail(refusal_failure(FileOperation::write, refusal), refused->where);
}

platform::Refusal ColumnWriter::release() {
  open_ = false;
  channels_.remove(REPORT_CHANNEL);
  blocks_.reset();  // waits for the blocks on their way
  block_ = nullptr;
  return file_system_.close(handle_);
}

void ColumnWriter::close(const run::CallSite& where) {
  if (!open_) return;
  // A block handed over before the close and refused on its way fails the operation that
  // handed it over, as if at once: the file then stays open, as it does then, until the next
  // close.
  raise(blocks_->drain());
  // Whatever the last hand-over meets, the file is closed and its entry removed.
  struct ReleaseOnFailure {
    ColumnWriter& writer;
    ~ReleaseOnFailure() {
      if (writer.open_) writer.release();
    }
  } guard{*this};
  hand_over(where);
  raise(blocks_->drain());
  if (const Refusal refused = release(); refused != Refusal::none) {
    fail(refusal_failure(FileOperation::write, refused), where);
  }
}

}  // namespace de103::datafile
