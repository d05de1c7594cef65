#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "datafile/shared_reads.h"
#include "platform/file_system.h"
#include "platform/worker_thread.h"

namespace de103::datafile {

// The blocks of one file being read from its start, in order. Where the file system allows it,
// a thread of its own reads the blocks ahead of the one in use, so that the host's copying runs
// while that one is worked on; otherwise each is read when it is asked for. Either way each
// block holds what a plain read in the same order would give it, a refusal included.
class ReadAhead {
 public:
  struct Block {
    char* data = nullptr;  // the bytes read, with `padding` bytes behind them to write in
    platform::TransferResult got;
    const char* mark = nullptr;  // the first byte of the bytes read that equals `mark`, if any
  };

  // Ready to read the file that attach names unless memory ran out (ready() then tells false).
  // Each block is searched for the byte `mark` on the thread that reads it.
  ReadAhead(platform::FileSystem& file_system, std::size_t block_size, std::size_t padding,
            char mark);
  // Stops the reading ahead.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  bool ready() const { return blocks_[0] != nullptr; }
  // Called on the owner's thread when a read of its own was interrupted by a signal, before it
  // is asked again, and every few milliseconds while it waits for the thread: it may throw to
  // end the waiting. A thread told to stop gives up an interrupted read.
  void set_on_interrupt(std::function<void()> on_interrupt) {
    on_interrupt_ = std::move(on_interrupt);
  }
  void attach(platform::FileHandle handle) {
    handle_ = handle;
    plain_offset_ = 0;
  }
  // Every read from now on is told to `shared`, with the offset it begins at; none when null.
  void tell_reads_to(SharedReads* shared) { shared_ = shared; }
  // Reads the file from `offset` on with read_at, each block when it is asked for, leaving the
  // position of the file's plain reads alone: for reading one file in several places at once.
  // Stops the reading ahead and forgets the blocks read so far.
  void attach_at(platform::FileHandle handle, std::uint64_t offset);
  // Of the reads with read_at, those that begin at or behind `offset` read SHORT_READ bytes at
  // first, and twice as many each time after, up to a block: for a part of a file whose reader
  // needs only a little behind `offset`, the end of a record that a block in front cut in two.
  void read_short_from(std::uint64_t offset) {
    short_from_ = offset;
    short_read_ = SHORT_READ;
  }
  static constexpr std::size_t SHORT_READ = 4096;
  // The block before the first next(): nothing read, and room to write in.
  char* first_block() const { return blocks_[0].get(); }

  // The next block; the one before it may be filled anew from now on. The thread starts behind
  // the first full block: a short file is read here.
  Block next();

 private:
  // Blocks in all: the one in use and those read ahead. The thread, with all of them read,
  // waits until no more than REFILL_LEVEL are left, so that it is woken once for several.
  static constexpr std::size_t BLOCKS = 4;
  static constexpr std::size_t REFILL_LEVEL = 1;

  bool start_thread();
  void stop_thread();
  void read_ahead();
  // Reads the block in `slot`, on the owner's thread or on the thread.
  void read(std::size_t slot, bool on_thread);
  static bool ends(const platform::TransferResult& got) {
    return got.count == 0 || got.refusal != platform::Refusal::none;
  }

  platform::FileSystem& file_system_;
  platform::FileHandle handle_ = -1;
  const std::size_t block_size_;
  const std::size_t padding_;
  const char mark_;
  std::unique_ptr<char[]> blocks_[BLOCKS];
  Block results_[BLOCKS];
  std::size_t reads_ = 0;  // calls of next() so far
  bool positional_ = false;
  std::uint64_t offset_ = 0;        // of the next positional read
  std::uint64_t short_from_ = UINT64_MAX;
  std::size_t short_read_ = SHORT_READ;  // the bytes of the next read behind short_from_
  std::uint64_t plain_offset_ = 0;  // of the next plain read
  SharedReads* shared_ = nullptr;
  bool tried_thread_ = false;
  std::function<void()> on_interrupt_;
  platform::WorkerThread thread_;
  std::atomic<bool> thread_ended_{false};

  // Shared with the thread. The blocks read ahead are the ring [first_, first_ + queued_); the
  // one in use is the one in front of them.
  std::mutex mutex_;
  std::condition_variable work_;  // for the thread
  std::condition_variable data_;  // for the owner
  bool thread_waits_ = false;
  bool owner_waits_ = false;
  std::size_t current_ = 0;
  std::size_t first_ = 1;
  std::size_t queued_ = 0;
  bool ended_ = false;  // the last block read ahead ends the file or was refused
  bool stopping_ = false;
};

}  // namespace de103::datafile
