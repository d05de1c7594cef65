#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/file_system.h"

namespace de103::datafile {

// What the readers of one open file know of each other's reads while they read it in several
// places at once: the reads begun and not yet ended, and the first one that the host refused.
// A host may refuse a read once and give the same bytes to the next one; whichever reader met
// the refusal, the others learn of it here.
class SharedReads {
 public:
  // A read of the file that the host refused: the byte it was to begin with, and the refusal.
  struct Refused {
    std::uint64_t at = 0;
    platform::Refusal refusal = platform::Refusal::none;
  };

  // Around every read of the file, on any thread: the read that begins at `offset`, and the
  // refusal it met, if any. Never throws; waits while more reads are under way than it holds.
  void begin(std::uint64_t offset);
  void end(std::uint64_t offset, platform::Refusal refusal);

  // The first refused read that began in front of `offset`, once every read begun in front of
  // it has ended. While it waits, `on_wait` is called every few milliseconds: it may throw to
  // end the waiting.
  std::optional<Refused> refused_before(std::uint64_t offset,
                                        const std::function<void()>& on_wait = {});
  // Forgets every refusal, for a new opening of the file: no read may be under way.
  void forget() {
    const std::lock_guard lock(mutex_);
    first_refused_.reset();
  }

 private:
  // Reads under way at once: one for each thread that reads the file.
  static constexpr std::size_t MAX_BEGUN = 64;

  std::mutex mutex_;
  std::condition_variable ended_;
  std::array<std::uint64_t, MAX_BEGUN> begun_{};  // their offsets, the first `begun_count_`
  std::size_t begun_count_ = 0;
  std::optional<Refused> first_refused_;  // of the lowest offset
};

}  // namespace de103::datafile
