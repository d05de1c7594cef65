#include "datafile/write_behind.h"

#include <chrono>
#include <new>

#include "platform/process.h"
#include "platform/worker_thread.h"
#include "run/run_error.h"

namespace de103::datafile {
WriteBehind::WriteBehind(platform::FileSystem& file_system, std::size_t block_size)
    : file_system_(file_system), block_size_(block_size) {
  blocks_[0].reset(new (std::nothrow) char[block_size_]);
  filling_ = blocks_[0].get();
}

WriteBehind::~WriteBehind() {
  if (!thread_.joinable()) return;
  {
    // Without acting on a stop: this may run while one is thrown.
    std::unique_lock lock(mutex_);
    wait_until_drained(lock, false);
    stopping_ = true;
  }
  work_.notify_one();
  thread_.join();
}

template <typename Done>
void WriteBehind::wait_for_thread(std::unique_lock<std::mutex>& lock, Done done, bool acting) {
  while (!room_.wait_for(lock, run::RunChecks::STOP_LOOK, done)) {
    if (!checks_) continue;
    // The thread may be blocked in a write: a stop must not wait for it.
    if (acting) {
      lock.unlock();
      checks_->check_stop();
      lock.lock();
    }
    if (checks_->stop_requested()) {
      // The flag is set before the wake, so the interrupted write finds it in
      // carry_on_interrupted. Both are repeated at each step, for a wake that came before the
      // worker had blocked.
      giving_up_ = true;
      platform::wake_worker(thread_);
    }
  }
}

bool WriteBehind::start_thread() {
  tried_thread_ = true;
  if (!file_system_.transfers_on_any_thread()) return false;
  // Not at all where it would leave the run too little of a limited address space.
  if (!platform::room_to_spare((BLOCKS - 1) * block_size_ + platform::WORKER_STACK_BYTES)) {
    return false;
  }
  // Without room for every block or without a thread, the blocks are written here, and those
  // that would have waited for the thread go back.
  const auto give_back = [this] {
    for (std::size_t i = 1; i < BLOCKS; ++i) blocks_[i].reset();
    return false;
  };
  for (std::size_t i = 1; i < BLOCKS; ++i) {
    blocks_[i].reset(new (std::nothrow) char[block_size_]);
    if (!blocks_[i]) return give_back();
  }
  return platform::start_worker(thread_, [this] { write_queued(); }) || give_back();
}

void WriteBehind::write_queued() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queued_ == 0) {
      if (stopping_) return;
      thread_waits_ = true;
      work_.wait(lock, [this] {
        return stopping_ || queued_ >= WAKE_LEVEL || (draining_ && queued_ > 0);
      });
      thread_waits_ = false;
      continue;
    }
    // The slot stays counted in queued_ until its write is over, so the owner cannot refill this
    // buffer while the lock is released.
    const Queued block = queue_[first_];
    const char* data = blocks_[first_].get();
    lock.unlock();
    std::optional<Refused> refused = put(data, block, true);
    lock.lock();
    first_ = (first_ + 1) % BLOCKS;
    --queued_;
    if (refused) {
      refused_ = refused;
      // Nothing behind a refused block reaches the file.
      first_ = (first_ + queued_) % BLOCKS;
      // The sum first_ + queued_ still names the slot being filled: 7 and 2 gave slot 1, and so do
      // 1 and 0.
      queued_ = 0;
    }
    if (owner_waits_) room_.notify_one();
  }
}

std::optional<WriteBehind::Refused> WriteBehind::put(const char* data, const Queued& block,
                                                     bool on_thread) {
  if (block.cut) {
    if (const platform::Refusal refusal = file_system_.truncate(handle_);
        refusal != platform::Refusal::none) {
      return Refused{{0, refusal}, block.size, true, block.where};
    }
  }
  std::size_t done = 0;
  while (done < block.size) {
    const platform::TransferResult put =
        file_system_.write(handle_, data + done, block.size - done);
    done += put.count;
    if (put.refusal == platform::Refusal::none && done == block.size) break;
    // A short write is carried on only after an interruption. If 1000 of 4096 bytes went out,
    // `interrupted` leads to a write of the other 3096, while any other result, `none` included,
    // is returned with count 1000.
    const Refused refused{{done, put.refusal}, block.size, false, block.where};
    if (put.refusal != platform::Refusal::interrupted ||
        !carry_on_interrupted(on_thread, refused)) {
      return refused;
    }
  }
  return std::nullopt;
}

bool WriteBehind::carry_on_interrupted(bool on_thread, const Refused& so_far) {
  if (on_thread) {
    const std::lock_guard lock(mutex_);
    return !giving_up_;
  }
  if (!checks_) return true;
  try {
    checks_->check_stop();
  } catch (const run::RunSignal&) {
    // The run ends here: nothing more reaches the file, not even at its close.
    refused_ = so_far;
    refusal_answered_ = true;
    throw;
  }
  // Stopping already (this is the close that follows a stop): give the write up.
  return !checks_->stop_requested();
}

std::optional<WriteBehind::Refused> WriteBehind::take_refusal() {
  if (!refused_ || refusal_answered_) return std::nullopt;
  refusal_answered_ = true;
  return refused_;
}

std::optional<WriteBehind::Refused> WriteBehind::hand_over(std::size_t size, bool cut,
                                                           const run::CallSite& where) {
  // start_thread comes last, so it runs only for a full block and at most once. When the block is
  // written here, filling_ stays the same buffer, free again once put returns.
  if (!thread_.joinable() && (tried_thread_ || size < block_size_ || !start_thread())) {
    if (!refused_) refused_ = put(filling_, Queued{size, cut, where}, false);
    return take_refusal();
  }
  std::unique_lock lock(mutex_);
  if (refused_) return take_refusal();
  queue_[(first_ + queued_) % BLOCKS] = Queued{size, cut, where};
  ++queued_;
  if (thread_waits_ && queued_ >= WAKE_LEVEL) work_.notify_one();
  // All 8 buffers now hold queued data, so there is none to fill until the worker has written one.
  if (queued_ == BLOCKS) {
    owner_waits_ = true;
    struct Waited {
      bool& waits;
      ~Waited() { waits = false; }
    } waited{owner_waits_};
    wait_for_thread(lock, [this] { return queued_ < BLOCKS; }, true);
  }
  filling_ = blocks_[(first_ + queued_) % BLOCKS].get();
  return take_refusal();
}

std::optional<WriteBehind::Refused> WriteBehind::write_now(const char* data, std::size_t size,
                                                           const run::CallSite& where) {
  // After the drain the worker has no block left, so put has the file to itself and refused_ can
  // be used without the lock.
  if (std::optional<Refused> earlier = drain()) return earlier;
  if (refused_) return std::nullopt;  // answered already: the file takes nothing more
  refused_ = put(data, Queued{size, false, where}, false);
  return take_refusal();
}

std::optional<WriteBehind::Refused> WriteBehind::drain() {
  if (!thread_.joinable()) return take_refusal();
  std::unique_lock lock(mutex_);
  wait_until_drained(lock, true);
  return take_refusal();
}

void WriteBehind::wait_until_drained(std::unique_lock<std::mutex>& lock, bool acting) {
  if (queued_ == 0) return;
  // draining_ lets the worker wake for fewer than WAKE_LEVEL blocks; without it, 1 to 3 queued
  // blocks could leave it asleep and this wait unending.
  draining_ = owner_waits_ = true;
  struct Waited {
    bool& draining;
    bool& waits;
    ~Waited() { draining = waits = false; }
  } waited{draining_, owner_waits_};
  if (thread_waits_) work_.notify_one();
  wait_for_thread(lock, [this] { return queued_ == 0; }, acting);
}

}  // namespace de103::datafile
