#include "conversion/shared_parts.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>
#include <optional>

#include "datafile/block_fields.h"
#include "datafile/block_size.h"
#include "datafile/field_rules.h"
#include "platform/process.h"
#include "platform/worker_thread.h"
#include "run/run_checks.h"
#include "run/run_error.h"

namespace de103::conversion {
namespace {

// The smallest block the parts are read in.
constexpr std::uint64_t MIN_BLOCK_BYTES = 512;

}  // namespace

SharedParts::SharedParts(datafile::SequentialReader& owner, const WorkSharing& sharing,
                         std::uint64_t part_bytes, unsigned threads, unsigned ahead,
                         WorkMemory work_memory)
    : owner_(owner), owner_works_(sharing.owner_works) {
  const std::optional<std::uint64_t> size = owner.shared_size();
  first_start_ = expected_start_ = owner.offset();
  if (!size || sharing.threads < 2 || threads < 1 || *size <= first_start_) return;
  const std::uint64_t rest = *size - first_start_;
  if (rest / 2 < sharing.min_share) return;
  part_bytes_ = std::max<std::uint64_t>(part_bytes, 1);
  // A block as large as a part: the part's fields are then taken a block at a time, but for
  // those of its last record, which the next block holds.
  block_bytes_ = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(part_bytes_, MIN_BLOCK_BYTES, datafile::FILE_BLOCK_SIZE));
  part_count_ = (rest + part_bytes_ - 1) / part_bytes_;
  std::size_t threads_started =
      static_cast<std::size_t>(std::min<std::uint64_t>(threads, part_count_));
  {
    // What the run alone would not take: a reader and the work's own per worker, a stack per
    // thread, and the slots.
    const std::uint64_t reader_bytes = sizeof(datafile::SequentialReader) + block_bytes_ +
                                       datafile::FIELD_SCAN_PADDING + datafile::GATHER_LIMIT +
                                       datafile::TEXT_READ_AHEAD + work_memory.per_worker;
    const auto needed = [&](std::uint64_t started) {
      const std::uint64_t slots = std::max<std::uint64_t>(started + owner_works_, ahead) + 1;
      return started * (reader_bytes + platform::WORKER_STACK_BYTES) +
             (owner_works_ ? reader_bytes : 0) + slots * work_memory.per_slot;
    };
    while (threads_started > 0 && !platform::room_to_spare(needed(threads_started))) {
      --threads_started;
    }
    if (threads_started == 0) return;
  }
  const std::size_t workers = threads_started + owner_works_;
  try {
    // The tables first, each taken once: tables grown or taken behind the readers would lie
    // among them in the heap and keep it from giving their room back.
    readers_.reserve(workers);
    threads_.reserve(threads_started);
    parts_.resize(std::max<std::size_t>(workers, ahead) + 1);
    for (std::size_t i = 0; i < workers; ++i) {
      // In the owner's table of open files, which a reader of the file that the owner has open
      // never enters.
      readers_.push_back(
          std::make_unique<datafile::SequentialReader>(owner.file_system(), owner.channels()));
      // A thread's reader gives up a read that a signal interrupts once the threads stop; the
      // run's own thread acts on a stop signal there, as its own reader would.
      if (i < threads_started) {
        readers_.back()->set_stop_flag(&stop_requested_);
      } else {
        readers_.back()->set_stop_checks(owner.checks());
      }
      // Opened here, so that the blocks come from the run's own memory and go back to it.
      readers_.back()->open_shared(owner, first_start_, block_bytes_);
    }
  } catch (...) {
    give_back_all();
  }
}

SharedParts::~SharedParts() {
  stop();
  give_back_all();
}

void SharedParts::give_back_all() {
  // All of it, the small tables too: one of them left at the heap's top would keep all that
  // the readers freed beneath it.
  work_ = nullptr;
  give_back_ = nullptr;
  std::vector<std::unique_ptr<datafile::SequentialReader>>().swap(readers_);
  std::vector<Part>().swap(parts_);
  std::vector<platform::WorkerThread>().swap(threads_);
  ended_ = 0;  // of no thread now
  platform::give_back_free_memory();
}

SharedParts::Running SharedParts::start(Work work, std::function<void()> give_back) {
  work_ = std::move(work);
  give_back_ = std::move(give_back);
  for (std::size_t worker = 0; worker < thread_count(); ++worker) {
    platform::WorkerThread thread;
    if (!platform::start_worker(thread, [this, worker] {
          work_on_parts(worker);
          ++ended_;
        })) {
      break;
    }
    threads_.push_back(std::move(thread));
  }
  return Running(*this, !threads_.empty());
}

void SharedParts::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_requested_.store(true, std::memory_order_relaxed);
  given_back_.notify_all();
  // A thread may be blocked in a read that never comes back by itself.
  platform::join_workers(threads_, [this] { return ended_.load() == threads_.size(); });
  for (auto& reader : readers_) reader->close();
}

SharedParts::Part* SharedParts::claim() {
  std::unique_lock lock(mutex_);
  if (stopping_ || short_of_memory_.load() || next_claim_ >= part_count_) return nullptr;
  const std::uint64_t index = next_claim_++;
  // The slot is free once the part that held it before has been given back.
  given_back_.wait(lock, [&] {
    return stopping_ || short_of_memory_.load() || index < given_back_count_ + parts_.size();
  });
  if (stopping_ || short_of_memory_.load()) return nullptr;
  return &claimed(index);
}

SharedParts::Part* SharedParts::claim_at_once() {
  const std::uint64_t index = next_claim_;
  if (stopping_ || short_of_memory_.load() || index >= part_count_ ||
      index >= given_back_count_ + parts_.size()) {
    return nullptr;
  }
  ++next_claim_;
  return &claimed(index);
}

SharedParts::Part& SharedParts::claimed(std::uint64_t index) {
  Part& part = parts_[index % parts_.size()];
  part.index = index;
  part.slot = index % parts_.size();
  part.done = false;
  return part;
}

void SharedParts::work_on_parts(std::size_t worker) {
  while (Part* part = claim()) {
    work_on(worker, *part);
    {
      const std::lock_guard lock(mutex_);
      part->done = true;
    }
    worked_on_.notify_one();
  }
}

void SharedParts::work_on(std::size_t worker, Part& part) {
  part.finished = false;
  part.data_ended = false;
  part.empty = false;
  datafile::SequentialReader& reader = *readers_[worker];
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
      part.empty = true;
      part.finished = true;
      return;
    }
    if (stop_requested_.load(std::memory_order_relaxed)) return;
    // Behind its limit a part needs little: the end of its last record. (A part of one block
    // reads it from the byte in front of the share, up to the byte in front of the limit.)
    reader.read_short_from(limit - 1);
    const Reached reached = work_(worker, part.slot, reader, limit);
    if (reached == Reached::given_up) return;
    part.data_ended = reached == Reached::data_end;
    part.stop = reader.offset();
    part.finished = true;
  } catch (const run::RunSignal&) {
    // Met by the run's own thread, whose run ends here.
    part.finished = false;
    throw;
  } catch (const std::bad_alloc&) {
    part.finished = false;
    note_short_of_memory();
  } catch (const run::RunError& error) {
    // The reader's own lack of memory, for a block or a field's text.
    part.finished = false;
    if (error.number() == run::OUT_OF_MEMORY || error.number() == run::OUT_OF_STRING_SPACE) {
      note_short_of_memory();
    }
  } catch (...) {
    // A failure of the reader may come of a guessed start that does not hold: the part does
    // not count, and the run's own reader meets the failure again where it is, if at all.
    part.finished = false;
  }
}

void SharedParts::note_short_of_memory() {
  {
    const std::lock_guard lock(mutex_);
    short_of_memory_.store(true);
  }
  worked_on_.notify_all();
  given_back_.notify_all();
}

void SharedParts::wait_for_part(std::unique_lock<std::mutex>& lock, std::uint64_t index) {
  const Part& part = parts_[index % parts_.size()];
  // Short of memory, no part is claimed any more: one that is not claimed yet never comes.
  const auto worked_on = [&] {
    return (part.index == index && part.done) || (short_of_memory_.load() && index >= next_claim_);
  };
  while (owner_works_ && !worked_on()) {
    Part* const own = claim_at_once();
    if (!own) break;
    lock.unlock();
    // A stop signal taken while it worked on the part before is acted on here: the part's
    // reads may block, and the signal that would cut them short has come already.
    if (run::RunChecks* checks = owner_.checks()) checks->check_stop();
    work_on(readers_.size() - 1, *own);
    lock.lock();
    own->done = true;
  }
  while (!worked_on_.wait_for(lock, run::RunChecks::STOP_LOOK, worked_on)) {
    // The part's thread may be blocked in a read: a stop signal must not wait for it.
    if (run::RunChecks* checks = owner_.checks()) {
      lock.unlock();
      checks->check_stop();
      lock.lock();
    }
  }
}

const SharedParts::Part* SharedParts::next() {
  const Part* const part = next_counting();
  if (!part) {
    // The memory that the parts hold goes back to the run's own reader, which reads the rest
    // alone, as it would without them.
    if (short_of_memory_.load() && !alone_for_good_) give_back_for_good();
    // The run's own reader goes on alone from here, maybe in the block it holds.
    owner_.take_refusals();
  }
  return part;
}

void SharedParts::give_back_for_good() {
  alone_for_good_ = true;
  stop();
  if (give_back_) give_back_();
  // Nothing of the parts is looked at from here on.
  give_back_all();
}

const SharedParts::Part* SharedParts::next_counting() {
  std::unique_lock lock(mutex_);
  if (holding_) {
    holding_ = false;
    ++given_back_count_;
    given_back_.notify_all();
  }
  const std::uint64_t index = given_back_count_;
  // Short of memory, the parts that are worked on are dropped: the part due is read alone.
  if (alone_for_good_ || short_of_memory_.load() || index >= part_count_) return nullptr;
  const Part& part = parts_[index % parts_.size()];
  wait_for_part(lock, index);
  if (short_of_memory_.load() || !part.finished || part.start != expected_start_) return nullptr;
  // A part behind this one, which begins reading in front of this one's stop, may be refused a
  // read that begins at a byte of this one; those that the slots hold are waited for.
  const std::uint64_t end = std::min<std::uint64_t>(part_count_, index + parts_.size());
  for (std::uint64_t later = index + 1;
       later < end && first_start_ + later * part_bytes_ - 1 < part.stop; ++later) {
    wait_for_part(lock, later);
  }
  if (short_of_memory_.load()) return nullptr;
  // The reader alone would have failed at a byte of this part, or at the byte behind it, which
  // tells whether the data ends at its stop: another reader may have met the refusal of a read
  // that this part's thread then made well.
  lock.unlock();
  const bool refused = owner_.refused_before(part.stop + 1).has_value();
  lock.lock();
  if (refused) return nullptr;
  alone_in_a_row_ = 0;
  expected_start_ = part.stop;
  holding_ = true;
  return &part;
}

std::uint64_t SharedParts::due_part_limit() const {
  if (alone_for_good_ || given_back_count_ + 1 >= part_count_) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return first_start_ + (given_back_count_ + 1) * part_bytes_;
}

void SharedParts::give_back_read_alone(std::uint64_t stop) {
  {
    const std::lock_guard lock(mutex_);
    ++given_back_count_;
    expected_start_ = stop;
  }
  given_back_.notify_all();
  if (++alone_in_a_row_ >= ALONE_FOR_GOOD) {
    alone_for_good_ = true;
    this->stop();
  }
}

}  // namespace de103::conversion
