#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "conversion/work_sharing.h"
#include "datafile/sequential_reader.h"
#include "platform/worker_thread.h"
#include "run/run_checks.h"

namespace de103::conversion {

// The rest of a file being read, worked on part by part on threads of their own, for the run's
// own thread to take the results in order.
//
// A part is read from a guessed record start (for all but the first, the byte behind the first
// LF from the part's even share on) to the first record end at a line start at or behind the
// next part's share. A part counts only when the part in front of it ended exactly where it
// began: then it read what the reader alone would have read there, since a record's start is
// all the state that reading carries. A part that does not count is read by the run's own
// reader alone, and the parts behind it count again from where that one ends.
//
// A read that the host refused any reader of the file is the run's failure, even when the host
// would give the bytes to the next read: a part that holds the refused bytes, or ends the data
// there, does not count, and the run's own reader fails where it would have met the refusal
// alone.
// A part that ran out of memory does not count either, nor do the parts behind it: the threads
// stop and give back what they hold, and the run's own reader reads the rest alone, meeting a
// lack of memory of its own where the reader alone would.
class SharedParts {
 public:
  enum class Reached { data_end, limit, given_up };
  // The work on one part, made on a part's thread: reads records from `reader`, which stands at
  // the part's start, until the data ends or the reader stands right behind a record at a line
  // start at or behind `limit`, and keeps what it makes in slot `slot`. `worker` numbers the
  // thread, for state of its own. A work that throws (out of memory too), or gives up, leaves
  // the part uncounted.
  using Work = std::function<Reached(std::size_t worker, std::size_t slot,
                                     datafile::SequentialReader& reader, std::uint64_t limit)>;

  // How far behind its share a part may read: a part that finds no record end at a line start
  // within this reach is given up, so that what it keeps stays bounded.
  static constexpr std::uint64_t LINE_END_REACH = std::uint64_t{64} << 10;

  // Whether a reader that stands right behind a record has reached the end of its part: a line
  // start at or behind `limit`.
  static bool at_part_end(const datafile::SequentialReader& reader, std::uint64_t limit) {
    return reader.offset() >= limit && reader.follows_line_feed();
  }
  // Whether a part's work should give up: past LINE_END_REACH behind its limit.
  static bool out_of_reach(const datafile::SequentialReader& reader, std::uint64_t limit) {
    return reader.offset() > limit + LINE_END_REACH;
  }

  // The threads started by start(): stopped when this goes, on every way out, so that it must
  // be made after everything the work uses.
  class [[nodiscard]] Running {
   public:
    explicit Running(SharedParts& parts, bool started) : parts_(parts), started_(started) {}
    ~Running() { parts_.stop(); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    // False when no thread could be started.
    explicit operator bool() const { return started_; }

   private:
    SharedParts& parts_;
    const bool started_;
  };

  // Plans the parts of the rest of `owner`'s file, from its present offset (a record's start),
  // each of `part_bytes`, for up to `threads` threads, when the file is large enough and can be
  // read in several places at once. The threads together may have worked on up to `ahead`
  // parts ahead of the one that the run's own thread takes, at least one each: slots() in all.
  // With the sharing's `owner_works`, the run's own thread works on parts too, with a reader
  // of its own, whenever the part due is not ready: the next part that no thread has claimed,
  // if its slot is free.
  //
  // Under a limit on the address space, only as many threads are planned as fit in the room
  // left, with platform::ROOM_KEPT to spare for the rest of the run: `work_memory` tells what
  // the work keeps beside the parts' readers.
  struct WorkMemory {
    std::uint64_t per_worker;
    std::uint64_t per_slot;
  };
  SharedParts(datafile::SequentialReader& owner, const WorkSharing& sharing,
              std::uint64_t part_bytes, unsigned threads, unsigned ahead = 0,
              WorkMemory work_memory = {0, 0});
  // Stops the threads.
  ~SharedParts();
  SharedParts(const SharedParts&) = delete;
  SharedParts& operator=(const SharedParts&) = delete;

  bool planned() const { return !readers_.empty(); }
  // Those who work on the parts: the threads, and last the run's own thread where it works.
  std::size_t workers() const { return readers_.size(); }
  std::size_t slots() const { return parts_.size(); }
  // The reader of worker `worker`, for state that the work keeps beside it.
  datafile::SequentialReader& reader(std::size_t worker) { return *readers_[worker]; }
  // Starts the threads. A part's work that meets a lack of memory leaves the rest of the file
  // to the run's own reader alone: the threads stop, `give_back` frees what the work keeps
  // beside the parts (on the run's own thread), and the parts' readers and slots go too.
  Running start(Work work, std::function<void()> give_back = {});

  // Takes the parts' results in order, on the run's own thread, until the data ends: take(slot)
  // for a part that counts, with the slot of its results (not for a part that holds no record);
  // read_alone(from, limit) for one that does not, or when the file has grown behind the last
  // part, and for the rest of the file once it is read alone for good. read_alone has the run's
  // own reader read from `from`, a record's start, to the first record end at a line start at
  // or behind `limit`, and tells whether it met the data's end (Reached::data_end) or the limit
  // (Reached::limit); the parts behind it may count again from where it stopped. A part whose
  // bytes reach a read that the host refused does not count. The run's requests are acted on
  // between two parts.
  template <class Take, class ReadAlone>
  void take_parts(Take&& take, ReadAlone&& read_alone) {
    for (;;) {
      if (const Part* part = next()) {
        if (!part->empty) take(part->slot);
        if (part->data_ended) return;
        if (run::RunChecks* checks = owner_.checks()) checks->check();
        continue;
      }
      if (read_alone(expected_start_, due_part_limit()) == Reached::data_end) return;
      give_back_read_alone(owner_.offset());
    }
  }

 private:
  struct Part {
    std::uint64_t index = 0;
    std::size_t slot = 0;
    std::uint64_t start = 0;
    std::uint64_t stop = 0;
    bool done = false;        // worked on, well or not
    bool finished = false;    // read, without a failure, to `stop`
    bool data_ended = false;  // the data ended at `stop`
    bool empty = false;       // begins behind its share: no record, and its slot is not used
  };

  // The next part in order, once it is worked on, the one before it given back; nullptr when
  // it does not count, or when the file has grown behind the last part: the run's own reader,
  // which then takes in the refusals that the other readers met, must read the part due (the
  // first not given back) from expected_start_ itself. Once the rest is read alone for good,
  // always nullptr.
  const Part* next();
  // The limit of the part due; the largest offset for the last part and once the rest is read
  // alone for good.
  std::uint64_t due_part_limit() const;
  // Gives back the part due, which the run's own reader has read alone up to `stop`.
  void give_back_read_alone(std::uint64_t stop);
  // The workers that are threads of their own.
  std::size_t thread_count() const { return readers_.size() - (owner_works_ && !readers_.empty()); }
  // Stops the threads; nothing of the owner's file is read by them from then on.
  void stop();
  // Tells everyone that a part's work met a lack of memory: no part is claimed from then on.
  void note_short_of_memory();
  // Stops the threads and gives back all that the parts hold, for the rest to be read alone.
  void give_back_for_good();
  // Frees everything that the threads and the parts took, once the threads have stopped.
  void give_back_all();
  // What thread `worker` does: claims the parts one after the other and works on each, until
  // none is left or the threads stop.
  void work_on_parts(std::size_t worker);
  // The part the thread is to work on next; nullptr when there is none left, or on stopping.
  Part* claim();
  // For the run's own thread, which holds the lock: the next part, when one is left and its
  // slot is free; else nullptr.
  Part* claim_at_once();
  // Part `index`, whose slot is free, made ready for its work.
  Part& claimed(std::uint64_t index);
  void work_on(std::size_t worker, Part& part);
  // next(), but for the refusals that the run's own reader must take in.
  const Part* next_counting();
  // Waits until part `index` is worked on, working on the parts that are left meanwhile, and
  // acting on a stop signal of the run.
  void wait_for_part(std::unique_lock<std::mutex>& lock, std::uint64_t index);

  datafile::SequentialReader& owner_;
  Work work_;
  std::function<void()> give_back_;
  std::uint64_t first_start_ = 0;
  std::uint64_t part_bytes_ = 0;
  std::size_t block_bytes_ = 0;   // of the parts' readers
  std::uint64_t part_count_ = 0;  // in all, as the file's size at the start tells
  std::vector<std::unique_ptr<datafile::SequentialReader>> readers_;
  std::vector<Part> parts_;  // one per slot
  std::vector<platform::WorkerThread> threads_;
  bool owner_works_ = false;           // the last of readers_ is the run's own thread's
  std::atomic<std::size_t> ended_{0};  // threads whose work has returned

  std::mutex mutex_;
  std::condition_variable worked_on_;   // for the run's thread
  std::condition_variable given_back_;  // for the threads
  std::uint64_t next_claim_ = 0;
  std::uint64_t given_back_count_ = 0;  // parts that the run's thread is done with
  bool holding_ = false;                // the run's thread holds the part next() gave last
  bool stopping_ = false;
  std::atomic<bool> stop_requested_{false};
  // Where the part due must begin to count: where the part in front of it ended.
  std::uint64_t expected_start_ = 0;
  // Parts read alone one behind the other: past ALONE_FOR_GOOD, the rest is read alone too,
  // since the guessed starts do not hold in this file (records that are not lines).
  static constexpr int ALONE_FOR_GOOD = 8;
  int alone_in_a_row_ = 0;
  bool alone_for_good_ = false;
  // A part's work met a lack of memory; set under mutex_.
  std::atomic<bool> short_of_memory_{false};
};

}  // namespace de103::conversion
