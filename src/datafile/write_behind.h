#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/file_system.h"
#include "platform/worker_thread.h"
#include "run/call_site.h"
#include "run/run_checks.h"

namespace de103::datafile {

// The blocks of one file being written, in the order they are handed over. Where the file
// system allows it, a thread of its own writes them, so that the host's copying of one block
// runs while the next is filled; otherwise each is written as it is handed over.
//
// Either way the file gets exactly the bytes it would get from plain writes in the same order:
// the first refusal ends the writing, the blocks behind it are dropped, and the refusal is
// answered once, to the next call that hands over, writes or drains, together with the place of
// the operation whose block met it.
//
// A write that a signal interrupts goes on with the rest, after acting on a stop signal of the
// run on the owner's thread. Once the run stops, such a write is given up instead, as are the
// waits for a thread blocked in one (the thread is woken): the file keeps what it took, and the
// blocks behind are dropped, as behind a refusal. The refusal is then `interrupted`.
class WriteBehind {
 public:
  struct Refused {
    platform::TransferResult put;  // the bytes the file took, and the host's refusal
    std::size_t size = 0;          // the bytes handed over
    bool cut = false;              // the cut in front of them was refused: nothing was written
    run::CallSite where;           // the operation that handed them over
  };

  // A block to fill is ready unless memory ran out (ready() then tells false); the blocks go
  // to the file that attach names.
  WriteBehind(platform::FileSystem& file_system, std::size_t block_size);
  // Waits for the blocks handed over to be written.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  bool ready() const { return filling_ != nullptr; }
  void attach(platform::FileHandle handle) { handle_ = handle; }
  // The run's checks, for a stop signal; none when unset.
  void set_checks(run::RunChecks* checks) { checks_ = checks; }
  // The block to fill, block_size bytes.
  char* block() const { return filling_; }

  // Hands over the first `size` bytes of block() (none at all, too), for the operation at
  // `where`, with the file cut to length 0 in front of them when `cut`; block() is then another
  // block. The thread starts with the first full block: a short file is written here.
  std::optional<Refused> hand_over(std::size_t size, bool cut, const run::CallSite& where);
  // From now on the blocks are written as they are handed over, unless the thread has started
  // already: it then goes on writing them.
  void write_in_place() { tried_thread_ = true; }
  // Writes `size` bytes from `data` at once, behind every block handed over.
  std::optional<Refused> write_now(const char* data, std::size_t size, const run::CallSite& where);
  // Waits until every block handed over has been written or one was refused.
  std::optional<Refused> drain();

 private:
  // Blocks in all: one being filled, the others waiting or being written. The thread, once out
  // of work, waits for WAKE_LEVEL blocks (or a drain), so that it is woken once for several.
  static constexpr std::size_t BLOCKS = 8;
  static constexpr std::size_t WAKE_LEVEL = BLOCKS / 2;
  struct Queued {
    std::size_t size = 0;
    bool cut = false;
    run::CallSite where = run::CallSite::current();
  };

  // Moves the writing to a thread of its own, where it may; false when it stays here.
  bool start_thread();
  void write_queued();
  // Cuts and writes one block, on the owner's thread or on the thread; its refusal, if any.
  std::optional<Refused> put(const char* data, const Queued& block, bool on_thread);
  // Whether a write that a signal interrupted is made again.
  bool carry_on_interrupted(bool on_thread, const Refused& so_far);
  // Waits on room_ until `done`, in steps: on `acting`, a stop signal is acted on (thrown) at
  // each; once the run stops, the thread is told to give up and woken, so that `done` comes.
  template <typename Done>
  void wait_for_thread(std::unique_lock<std::mutex>& lock, Done done, bool acting);
  // Waits, as wait_for_thread does, until the thread has written every queued block.
  void wait_until_drained(std::unique_lock<std::mutex>& lock, bool acting);
  std::optional<Refused> take_refusal();

  platform::FileSystem& file_system_;
  run::RunChecks* checks_ = nullptr;
  platform::FileHandle handle_ = -1;
  const std::size_t block_size_;
  std::unique_ptr<char[]> blocks_[BLOCKS];
  char* filling_ = nullptr;
  bool tried_thread_ = false;
  platform::WorkerThread thread_;

  // Shared with the thread. The queue is the ring of blocks [first_, first_ + queued_); the
  // block being filled is the one behind them.
  std::mutex mutex_;
  std::condition_variable work_;  // for the thread
  std::condition_variable room_;  // for the owner
  std::size_t first_ = 0;
  std::size_t queued_ = 0;
  Queued queue_[BLOCKS];
  std::optional<Refused> refused_;
  bool refusal_answered_ = false;
  bool thread_waits_ = false;
  bool owner_waits_ = false;
  bool draining_ = false;
  bool stopping_ = false;
  bool giving_up_ = false;  // the run stops: the thread gives up an interrupted write
};

}  // namespace de103::datafile
