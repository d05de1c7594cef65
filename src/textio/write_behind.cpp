/*
 * Writes blocks to a file behind the caller's back, through a ring shared with one worker thread.
 * The owner fills `filling_` and hands it over; the worker writes from `first_` on, in order, and
 * `mutex_` guards the counts and flags between them. Until a full block starts the thread, or when
 * it cannot start, blocks are written in the calling thread. The first refusal stops all later
 * writing and is reported to the owner once.
 */
#include "textio/write_behind.h"

#include <new>

#include "platform/worker_thread.h"

namespace de103::textio {

WriteBehind::WriteBehind(platform::FileSystem& file_system, std::size_t block_size)
    : file_system_(file_system), block_size_(block_size) {
  blocks_[0].reset(new (std::nothrow) char[block_size_]);
  filling_ = blocks_[0].get();
}

WriteBehind::~WriteBehind() {
  if (!thread_.joinable()) return;
  drain();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  thread_.join();
}

bool WriteBehind::start_thread() {
  tried_thread_ = true;
  if (!file_system_.transfers_on_any_thread()) return false;
  // Without room for every block or without a thread, the blocks are written here.
  for (std::size_t i = 1; i < BLOCKS; ++i) {
    blocks_[i].reset(new (std::nothrow) char[block_size_]);
    if (!blocks_[i]) return false;
  }
  return platform::start_worker(thread_, [this] { write_queued(); });
}

void WriteBehind::write_queued() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Once awake, the worker goes on until the queue is empty; only then does WAKE_LEVEL count
    // again.
    if (queued_ == 0) {
      if (stopping_) return;
      thread_waits_ = true;
      work_.wait(lock, [this] {
        return stopping_ || queued_ >= WAKE_LEVEL || (draining_ && queued_ > 0);
      });
      thread_waits_ = false;
      continue;
    }
    const Queued block = queue_[first_];
    const char* data = blocks_[first_].get();
    // The owner can queue more during the write. This block stays counted in `queued_` until it is
    // written, so its memory is not filled again meanwhile.
    lock.unlock();
    std::optional<Refused> refused = put(data, block);
    lock.lock();
    first_ = (first_ + 1) % BLOCKS;
    --queued_;
    if (refused) {
      refused_ = refused;
      // Nothing behind a refused block reaches the file.
      first_ = (first_ + queued_) % BLOCKS;
      // The slot the owner is filling, `first_` + `queued_` modulo BLOCKS, stays the same: 0 + 2
      // before, 2 + 0 after.
      queued_ = 0;
    }
    if (owner_waits_) room_.notify_one();
  }
}

std::optional<WriteBehind::Refused> WriteBehind::put(const char* data, const Queued& block) {
  if (block.cut) {
    if (const platform::Refusal refusal = file_system_.truncate(handle_);
        refusal != platform::Refusal::none) {
      return Refused{{0, refusal}, block.size, true, block.where};
    }
  }
  if (block.size == 0) return std::nullopt;
  const platform::TransferResult put = file_system_.write(handle_, data, block.size);
  if (put.count == block.size && put.refusal == platform::Refusal::none) return std::nullopt;
  return Refused{put, block.size, false, block.where};
}

std::optional<WriteBehind::Refused> WriteBehind::take_refusal() {
  if (!refused_ || refusal_answered_) return std::nullopt;
  refusal_answered_ = true;
  return refused_;
}

std::optional<WriteBehind::Refused> WriteBehind::hand_over(std::size_t size, bool cut,
                                                           const CallSite& where) {
  // A short first block is written here without starting a thread; once the thread runs, short
  // blocks are queued too.
  if (!thread_.joinable() && (tried_thread_ || size < block_size_ || !start_thread())) {
    if (!refused_) refused_ = put(filling_, Queued{size, cut, where});
    return take_refusal();
  }
  std::unique_lock lock(mutex_);
  if (refused_) return take_refusal();
  queue_[(first_ + queued_) % BLOCKS] = Queued{size, cut, where};
  ++queued_;
  if (thread_waits_ && queued_ >= WAKE_LEVEL) work_.notify_one();
  // With every block queued there is none left to fill, so the owner waits for one to be written.
  if (queued_ == BLOCKS) {
    owner_waits_ = true;
    room_.wait(lock, [this] { return queued_ < BLOCKS; });
    owner_waits_ = false;
  }
  filling_ = blocks_[(first_ + queued_) % BLOCKS].get();
  return take_refusal();
}

std::optional<WriteBehind::Refused> WriteBehind::write_now(const char* data, std::size_t size,
                                                           const CallSite& where) {
  // Queued blocks go first to keep the file in order. With the queue empty the worker leaves the
  // file and `refused_` alone, so both are used here without the lock.
  if (std::optional<Refused> earlier = drain()) return earlier;
  if (refused_) return std::nullopt;  // answered already: the file takes nothing more
  refused_ = put(data, Queued{size, false, where});
  return take_refusal();
}

std::optional<WriteBehind::Refused> WriteBehind::drain() {
  if (!thread_.joinable()) return take_refusal();
  std::unique_lock lock(mutex_);
  if (queued_ > 0) {
    // `draining_` wakes the worker below WAKE_LEVEL; otherwise a few queued blocks could wait for
    // ever.
    draining_ = owner_waits_ = true;
    if (thread_waits_) work_.notify_one();
    room_.wait(lock, [this] { return queued_ == 0; });
    draining_ = owner_waits_ = false;
  }
  return take_refusal();
}

}  // namespace de103::textio
