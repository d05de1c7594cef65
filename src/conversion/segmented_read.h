#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "conversion/work_sharing.h"
#include "textio/channel_table.h"
#include "textio/sequential_reader.h"

namespace de103::conversion {

// The rest of a file being read, split into stretches that are read on threads of their own at
// the same time. Each stretch but the first begins at a guess: the byte behind the first LF
// from an even share of the file on, taken for the start of a record. Each one is read to the
// first record end at or behind the next one's start. A guess holds when the stretch in front
// ended exactly where it begins; then, and only then, it read what the reader alone would have
// read there, since a record's start is all the state that reading carries.
class SegmentedRead {
 public:
  struct Segment {
    Segment(platform::FileSystem& file_system, std::uint64_t from, std::uint64_t to)
        : start(from), limit(to), reader(file_system, unused_channels) {}

    std::uint64_t start;
    std::uint64_t limit;  // the next one's start; for the last, the largest offset there is
    textio::ChannelTable unused_channels;
    textio::SequentialReader reader;  // open at `start` while the work runs
    // The outcome, left by the work:
    bool finished = false;    // read, without a failure, to `stop`
    bool data_ended = false;  // the data ended at `stop`
    std::uint64_t stop = 0;
  };

  // The stretches of `owner`'s file from its present offset, a record's start; none when the
  // file is too small to share or cannot be read in several places.
  SegmentedRead(textio::SequentialReader& owner, const WorkSharing& sharing);

  bool shared() const { return !segments_.empty(); }
  std::size_t size() const { return segments_.size(); }
  Segment& operator[](std::size_t index) { return *segments_[index]; }

  // Runs work(index, segment) for every stretch, the first on the caller's thread, the others
  // each on a thread of its own, and returns when all are done. A work that throws leaves its
  // stretch unfinished.
  void run(const std::function<void(std::size_t, Segment&)>& work);

  // How many stretches, from the first, read what the reader alone would have read, when
  // together they reach the end of the data; 0 when they do not.
  std::size_t holding() const;

 private:
  std::vector<std::unique_ptr<Segment>> segments_;
};

}  // namespace de103::conversion
