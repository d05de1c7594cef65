#include "datafile/shared_reads.h"

#include <algorithm>

#include "run/run_checks.h"

namespace de103::datafile {

void SharedReads::begin(std::uint64_t offset) {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return begun_count_ < MAX_BEGUN; });
  begun_[begun_count_++] = offset;
}

void SharedReads::end(std::uint64_t offset, platform::Refusal refusal) {
  {
    const std::lock_guard lock(mutex_);
    const auto begun = begun_.begin() + static_cast<std::ptrdiff_t>(begun_count_);
    if (const auto read = std::find(begun_.begin(), begun, offset); read != begun) {
      *read = begun_[--begun_count_];
    }
    // An interrupted read is made again; it is no refusal of the bytes.
    if (refusal != platform::Refusal::none && refusal != platform::Refusal::interrupted &&
        (!first_refused_ || offset < first_refused_->at)) {
      first_refused_ = Refused{offset, refusal};
    }
  }
  ended_.notify_all();
}

std::optional<SharedReads::Refused> SharedReads::refused_before(
    std::uint64_t offset, const std::function<void()>& on_wait) {
  std::unique_lock lock(mutex_);
  const auto settled = [&] {
    const auto begun = begun_.begin() + static_cast<std::ptrdiff_t>(begun_count_);
    return std::none_of(begun_.begin(), begun, [&](std::uint64_t at) { return at < offset; });
  };
  while (!ended_.wait_for(lock, run::RunChecks::STOP_LOOK, settled)) {
    // A read may be blocked in the host: a stop must not wait for it.
    if (on_wait) {
      lock.unlock();
      on_wait();
      lock.lock();
    }
  }
  if (first_refused_ && first_refused_->at < offset) return first_refused_;
  return std::nullopt;
}

}  // namespace de103::datafile
