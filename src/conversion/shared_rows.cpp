#include "conversion/shared_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "conversion/row_maker.h"
#include "platform/worker_thread.h"
#include "textio/channel_table.h"
#include "textio/column_writer.h"

namespace de103::conversion {
namespace {

// How far behind its share a part may read before it is given up: a part that finds no record
// end at a line start within this reach does not count, and its memory stays bounded.
constexpr std::uint64_t LINE_END_REACH = std::uint64_t{64} << 10;
// The smallest block the parts are read in.
constexpr std::uint64_t MIN_BLOCK_BYTES = 512;

}  // namespace

class SharedRows::Worker {
 public:
  Worker(textio::SequentialReader& owner, const Layout& layout, bool name_column)
      : reader(owner.file_system(), channels), maker(reader, layout, name_column) {}

  textio::ChannelTable channels;  // never entered: the reader reads the owner's file
  textio::SequentialReader reader;
  RowMaker maker;
};

SharedRows::SharedRows(textio::SequentialReader& owner, const Layout& layout, bool name_column,
                       const WorkSharing& sharing)
    : owner_(owner) {
  const std::optional<std::uint64_t> size = owner.shared_size();
  first_start_ = expected_start_ = owner.offset();
  if (!size || sharing.threads < 2 || *size <= first_start_) return;
  const std::uint64_t rest = *size - first_start_;
  if (rest / 2 < sharing.min_share) return;
  part_bytes_ = std::max<std::uint64_t>(sharing.part_bytes, 1);
  // A block as large as a part: the part's fields are then taken a block at a time, but for
  // those of its last record, which the next block holds.
  block_bytes_ = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(part_bytes_, MIN_BLOCK_BYTES, textio::FILE_BLOCK_SIZE));
  parts_ = (rest + part_bytes_ - 1) / part_bytes_;
  const std::size_t workers =
      static_cast<std::size_t>(std::min<std::uint64_t>(sharing.threads - 1, parts_));
  try {
    for (std::size_t i = 0; i < workers; ++i) {
      workers_.push_back(std::make_unique<Worker>(owner, layout, name_column));
      // Opened here, so that the blocks come from the run's own memory and go back to it.
      workers_.back()->reader.open_shared(owner, first_start_, block_bytes_);
    }
    for (std::size_t i = 0; i <= workers; ++i) slots_.push_back(std::make_unique<Part>());
  } catch (...) {
    workers_.clear();
    slots_.clear();
    return;
  }
  threads_.reserve(workers);
  for (auto& worker : workers_) {
    std::thread thread;
    if (!platform::start_worker(thread, [this, &worker = *worker] { work(worker); })) break;
    threads_.push_back(std::move(thread));
  }
}

SharedRows::~SharedRows() {
  stop();
}

void SharedRows::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_requested_.store(true, std::memory_order_relaxed);
  given_back_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  for (auto& worker : workers_) worker->reader.close();
}

SharedRows::Part* SharedRows::claim() {
  std::unique_lock lock(mutex_);
  if (stopping_ || next_claim_ >= parts_) return nullptr;
  const std::uint64_t index = next_claim_++;
  // The slot is free once the part that held it before has been given back.
  given_back_.wait(lock, [&] { return stopping_ || index < given_back_count_ + slots_.size(); });
  if (stopping_) return nullptr;
  Part& part = *slots_[index % slots_.size()];
  part.index = index;
  part.done = false;
  return &part;
}

void SharedRows::work(Worker& worker) {
  while (Part* part = claim()) {
    lay_out(worker, *part);
    {
      const std::lock_guard lock(mutex_);
      part->done = true;
    }
    laid_out_.notify_one();
  }
}

const SharedRows::Part* SharedRows::next() {
  std::unique_lock lock(mutex_);
  if (holding_) {
    holding_ = false;
    ++given_back_count_;
    given_back_.notify_all();
  }
  const std::uint64_t index = given_back_count_;
  if (index >= parts_) return nullptr;
  const Part& part = *slots_[index % slots_.size()];
  laid_out_.wait(lock, [&] { return part.index == index && part.done; });
  if (!part.finished || part.start != expected_start_) return nullptr;
  expected_start_ = part.stop;
  holding_ = true;
  return &part;
}

std::uint64_t SharedRows::alone_limit() const {
  if (given_back_count_ + 1 >= parts_) return std::numeric_limits<std::uint64_t>::max();
  return first_start_ + (given_back_count_ + 1) * part_bytes_;
}

void SharedRows::went_on_alone(std::uint64_t stop) {
  {
    const std::lock_guard lock(mutex_);
    ++given_back_count_;
    expected_start_ = stop;
  }
  given_back_.notify_all();
}

void SharedRows::lay_out(Worker& worker, Part& part) {
  part.finished = false;
  part.data_ended = false;
  part.size = 0;
  part.rows.clear();
  textio::SequentialReader& reader = worker.reader;
  RowMaker& maker = worker.maker;
  try {
    const std::uint64_t share = first_start_ + part.index * part_bytes_;
    const std::uint64_t limit = share + part_bytes_;
    if (part.index == 0) {
      reader.open_shared(owner_, share, block_bytes_);
    } else {
      reader.open_shared(owner_, share - 1, block_bytes_);
      if (!reader.skip_line_feed(LINE_END_REACH)) return;
    }
    part.start = reader.offset();
    // A start behind the share's end is the next part's too: this one holds nothing.
    if (part.index > 0 && part.start >= limit) {
      part.stop = part.start;
      part.finished = true;
      return;
    }
    maker.forget_taken();
    std::uint8_t column = ASSUMED_COLUMN;
    const std::uint8_t first_stop = textio::ColumnWriter::tab_stop(FIRST_TAB_STOP);
    for (;;) {
      if (stop_requested_.load(std::memory_order_relaxed)) return;
      if (reader.offset() > limit + LINE_END_REACH) return;
      const bool blank = !maker.read_record(limit);
      const std::size_t need = part.size + (blank ? LEAD_IN_BYTES : maker.row_bytes()) +
                               textio::ColumnWriter::ROOM_SLACK;
      if (need > part.capacity) grow(part, need);
      textio::ColumnWriter::Run run =
          textio::ColumnWriter::Run::into(part.bytes.get() + part.size, column);
      if (blank) {
        run.reach(first_stop);
      } else {
        maker.write_row(run);
      }
      part.size = static_cast<std::size_t>(run.end() - part.bytes.get());
      column = run.column();
      part.rows.push_back({static_cast<std::uint32_t>(part.size), column});
      if (maker.at_end()) {
        part.data_ended = true;
        break;
      }
      if (maker.reader_behind_record() && reader.offset() >= limit && reader.follows_line_feed()) {
        break;
      }
    }
    part.stop = reader.offset();
    part.finished = true;
  } catch (...) {
    // A failure of the reader, or no memory: the part does not count, and the reader alone
    // meets the failure again where it is.
    part.finished = false;
  }
}

void SharedRows::grow(Part& part, std::size_t need) {
  const std::size_t capacity = std::max({need, 2 * part.capacity,
                                         static_cast<std::size_t>(2 * part_bytes_ + 4096)});
  std::unique_ptr<char[]> bytes(new char[capacity]);
  if (part.size > 0) std::memcpy(bytes.get(), part.bytes.get(), part.size);
  part.bytes = std::move(bytes);
  part.capacity = capacity;
}

}  // namespace de103::conversion
