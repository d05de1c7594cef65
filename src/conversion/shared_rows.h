#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "conversion/layout_scan.h"
#include "conversion/work_sharing.h"
#include "textio/sequential_reader.h"

namespace de103::conversion {

// The rows of the report laid out on threads of their own, part by part of the input, for the
// run's own thread to write in order.
//
// A part is read from a guessed record start (for all but the first, the byte behind the first
// LF from the part's even share on) to the first record end at a line start at or behind the
// next part's share. A part counts only when the part in front of it ended exactly where it
// began: then it read what the reader alone would have read there, since a record's start is
// all the state that reading carries. Each row is laid out as the writer would lay it out, but
// for the line end and blank of its first tab_to, which depend on where the writer stands; and
// without the repeated header rows, whose places depend on the rows in front. The parts keep
// where each row ends, so that the writer can put both in. The run's requests (a break, a pause)
// are acted on by the run's own thread as it writes the parts, between two of them.
class SharedRows {
 public:
  struct RowEnd {
    std::uint32_t offset;  // in the part's bytes
    std::uint8_t column;   // the writer's counter behind the row
  };
  struct Part {
    std::uint64_t index = 0;
    std::uint64_t start = 0;
    std::uint64_t stop = 0;
    bool done = false;        // laid out, well or not
    bool finished = false;    // read, without a failure, to `stop`
    bool data_ended = false;  // the data ended at `stop`
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;
    std::vector<RowEnd> rows;
  };
  // The counter value the first row of every part is laid out from; any value from 2 up gives
  // the same bytes, the line end and blank of LEAD_IN_BYTES.
  static constexpr std::uint8_t ASSUMED_COLUMN = 2;
  static constexpr std::size_t LEAD_IN_BYTES = 3;

  // Starts the threads for the rest of `owner`'s file, from its present offset (a record's
  // start), when the file is large enough and can be read in several places at once.
  SharedRows(textio::SequentialReader& owner, const Layout& layout, bool name_column,
             const WorkSharing& sharing);
  // Stops the threads.
  ~SharedRows();
  SharedRows(const SharedRows&) = delete;
  SharedRows& operator=(const SharedRows&) = delete;

  bool started() const { return !threads_.empty(); }
  // The next part in order, once it is laid out, the one before it given back; nullptr when
  // it does not count (see above), or when the file has grown behind the last part: the reader
  // alone must then read that part (to the first record end at a line start at or behind
  // alone_limit()) from resume_offset(), and tell where it stopped with went_on_alone().
  const Part* next();
  std::uint64_t resume_offset() const { return expected_start_; }
  // The end of the part that the reader reads alone: the largest offset for the rest of the file.
  std::uint64_t alone_limit() const;
  void went_on_alone(std::uint64_t stop);
  // Stops the threads; nothing of the owner's file is read from then on.
  void stop();

 private:
  class Worker;
  void work(Worker& worker);
  // The part the worker is to lay out next; nullptr when there is none left, or on stopping.
  Part* claim();
  void lay_out(Worker& worker, Part& part);
  void grow(Part& part, std::size_t need);

  textio::SequentialReader& owner_;
  std::uint64_t first_start_ = 0;
  std::uint64_t part_bytes_ = 0;
  std::size_t block_bytes_ = 0;  // of the parts' readers
  std::uint64_t parts_ = 0;  // in all, as the file's size at the start tells
  std::vector<std::unique_ptr<Part>> slots_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable laid_out_;  // for the run's thread
  std::condition_variable given_back_;  // for the workers
  std::uint64_t next_claim_ = 0;
  std::uint64_t given_back_count_ = 0;  // parts that next() gave and took back
  bool holding_ = false;                // the run's thread holds the part next() gave last
  bool stopping_ = false;
  std::atomic<bool> stop_requested_{false};
  std::uint64_t expected_start_ = 0;
};

}  // namespace de103::conversion
