#include "datafile/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "platform/process.h"
#include "platform/worker_thread.h"
#include "run/run_checks.h"

namespace de103::datafile {
ReadAhead::ReadAhead(platform::FileSystem& file_system, std::size_t block_size, std::size_t padding,
                     char mark)
    : file_system_(file_system), block_size_(block_size), padding_(padding), mark_(mark) {
  blocks_[0].reset(new (std::nothrow) char[block_size_ + padding_]());
}

ReadAhead::~ReadAhead() {
  stop_thread();
}

void ReadAhead::stop_thread() {
  if (!thread_.joinable()) return;
  {
    // Set under the mutex, or the thread could miss the notification between testing its condition
    // and going to sleep.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  platform::join_workers(std::span(&thread_, 1), [this] { return thread_ended_.load(); });
}

void ReadAhead::attach_at(platform::FileHandle handle, std::uint64_t offset) {
  // The thread must be gone first, as the fields below are reset without the lock.
  stop_thread();
  handle_ = handle;
  positional_ = true;
  offset_ = offset;
  short_from_ = UINT64_MAX;
  tried_thread_ = true;
  reads_ = 0;
  current_ = 0;
  first_ = 1;
  queued_ = 0;
  ended_ = false;
  stopping_ = false;
  for (Block& result : results_) result = Block{};
}

bool ReadAhead::start_thread() {
  tried_thread_ = true;
  if (!file_system_.transfers_on_any_thread()) return false;
  // Not at all where it would leave the run too little of a limited address space.
  if (!platform::room_to_spare((BLOCKS - 1) * (block_size_ + padding_) +
                               platform::WORKER_STACK_BYTES)) {
    return false;
  }
  // Without room for every block or without a thread, the blocks are read here, and those
  // that the thread would have filled go back.
  const auto give_back = [this] {
    for (std::size_t i = 1; i < BLOCKS; ++i) blocks_[i].reset();
    return false;
  };
  for (std::size_t i = 1; i < BLOCKS; ++i) {
    blocks_[i].reset(new (std::nothrow) char[block_size_ + padding_]());
    if (!blocks_[i]) return give_back();
  }
  thread_ended_ = false;
  return platform::start_worker(thread_,
                                [this] {
                                  read_ahead();
                                  thread_ended_ = true;
                                }) ||
         give_back();
}

void ReadAhead::read_ahead() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    // With three blocks queued the thread sleeps until one is left, then reads two in a row.
    if (ended_ || queued_ == BLOCKS - 1) {
      thread_waits_ = true;
      work_.wait(lock, [this] { return stopping_ || (!ended_ && queued_ <= REFILL_LEVEL); });
      thread_waits_ = false;
      continue;
    }
    const std::size_t slot = (first_ + queued_) % BLOCKS;
    // The read runs unlocked so that the owner can take blocks meanwhile. That leaves slot right:
    // next() raises first_ and lowers queued_ by one, so their sum modulo BLOCKS stays the same.
    lock.unlock();
    read(slot, true);
    lock.lock();
    ++queued_;
    ended_ = ends(results_[slot].got);
    if (owner_waits_) data_.notify_one();
  }
}

namespace {

// Tells the readers that share a file of one read, from its start to its end, however it ends.
class ToldRead {
 public:
  ToldRead(SharedReads* shared, std::uint64_t offset) : shared_(shared), offset_(offset) {
    if (shared_) shared_->begin(offset_);
  }
  ~ToldRead() {
    if (shared_) shared_->end(offset_, refusal_);
  }
  ToldRead(const ToldRead&) = delete;
  ToldRead& operator=(const ToldRead&) = delete;
  void ended(platform::Refusal refusal) { refusal_ = refusal; }

 private:
  SharedReads* const shared_;
  const std::uint64_t offset_;
  platform::Refusal refusal_ = platform::Refusal::interrupted;  // given up: no refusal
};

}  // namespace

void ReadAhead::read(std::size_t slot, bool on_thread) {
  Block& block = results_[slot];
  block.data = blocks_[slot].get();
  ToldRead told(shared_, positional_ ? offset_ : plain_offset_);
  std::size_t size = block_size_;
  if (positional_ && offset_ >= short_from_) {
    // With blocks of 16384 bytes the sizes are 4096, 8192, 16384. An interrupted read is asked
    // again with the same size.
    size = std::min(size, short_read_);
    short_read_ = std::min(2 * short_read_, block_size_);
  }
  for (;;) {
    if (positional_) {
      block.got = file_system_.read_at(handle_, offset_, block.data, size);
      offset_ += block.got.count;
    } else {
      block.got = file_system_.read(handle_, block.data, block_size_);
      plain_offset_ += block.got.count;
    }
    told.ended(block.got.refusal);
    if (block.got.refusal != platform::Refusal::interrupted) break;
    if (on_thread) {
      const std::lock_guard lock(mutex_);
      if (stopping_) break;  // nobody takes the block
    } else if (on_interrupt_) {
      on_interrupt_();
    }
  }
  block.mark = static_cast<const char*>(std::memchr(block.data, mark_, block.got.count));
}

ReadAhead::Block ReadAhead::next() {
  // This needs no lock: only the owner changes current_, and the thread does not fill that slot.
  const bool behind_full_block = reads_ > 0 && results_[current_].got.count == block_size_;
  ++reads_;
  // A failed start is not tried again: tried_thread_ keeps later blocks on this thread, in slot
  // current_.
  if (!thread_.joinable() && (tried_thread_ || !behind_full_block || !start_thread())) {
    read(current_, false);
    return results_[current_];
  }
  std::unique_lock lock(mutex_);
  if (queued_ == 0 && ended_) {
    // Asked again behind the end: the thread reads no more, so this read is made here.
    lock.unlock();
    read(current_, false);
    return results_[current_];
  }
  while (queued_ == 0) {
    owner_waits_ = true;
    data_.wait_for(lock, run::RunChecks::STOP_LOOK, [this] { return queued_ > 0; });
    owner_waits_ = false;
    // The thread may be blocked in a read: a stop must not wait for it.
    if (queued_ == 0 && on_interrupt_) {
      // The callback runs without the mutex, so the thread can still deliver a block meanwhile.
      lock.unlock();
      on_interrupt_();
      lock.lock();
    }
  }
  current_ = first_;
  first_ = (first_ + 1) % BLOCKS;
  --queued_;
  // The block in use so far may be filled anew.
  if (thread_waits_ && !ended_ && queued_ <= REFILL_LEVEL) work_.notify_one();
  return results_[current_];
}

}  // namespace de103::datafile
