#include "conversion/segmented_read.h"

#include <limits>
#include <optional>
#include <thread>

#include "platform/worker_thread.h"

namespace de103::conversion {
namespace {

// How far from an even share the line end is looked for; past it, the share is not made.
constexpr std::uint64_t LINE_END_REACH = std::uint64_t{64} << 10;

// The offset behind the first LF at or after `from`, within LINE_END_REACH; none when there is
// none there, or the data ends first.
std::optional<std::uint64_t> line_start_from(const textio::SequentialReader& owner,
                                             platform::FileSystem& file_system,
                                             std::uint64_t from) {
  textio::ChannelTable channels;
  textio::SequentialReader probe(file_system, channels);
  try {
    probe.open_shared(owner, from);
    if (probe.skip_line_feed(LINE_END_REACH)) return probe.offset();
  } catch (...) {
    // A refused read, or no room: the share is not made.
  }
  return std::nullopt;
}

void run_guarded(const std::function<void(std::size_t, SegmentedRead::Segment&)>& work,
                 std::size_t index, SegmentedRead::Segment& segment) {
  try {
    work(index, segment);
  } catch (...) {
    segment.finished = false;
  }
}

}  // namespace

SegmentedRead::SegmentedRead(textio::SequentialReader& owner, const WorkSharing& sharing) {
  const std::optional<std::uint64_t> size = owner.shared_size();
  const std::uint64_t begin = owner.offset();
  if (!size || *size <= begin || sharing.threads < 2) return;
  const std::uint64_t rest = *size - begin;
  std::uint64_t threads = sharing.threads;
  if (sharing.min_share > 0) threads = std::min<std::uint64_t>(threads, rest / sharing.min_share);
  if (threads < 2) return;

  std::vector<std::uint64_t> starts{begin};
  for (std::uint64_t k = 1; k < threads; ++k) {
    const std::uint64_t even = begin + rest / threads * k;
    const std::optional<std::uint64_t> start =
        line_start_from(owner, owner.file_system(), even - 1);
    if (start && *start > starts.back() && *start < *size) starts.push_back(*start);
  }
  if (starts.size() < 2) return;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::uint64_t limit = k + 1 < starts.size() ? starts[k + 1]
                                                      : std::numeric_limits<std::uint64_t>::max();
    segments_.push_back(std::make_unique<Segment>(owner.file_system(), starts[k], limit));
  }
  // Opened here, so that their blocks come from the run's own memory and go back to it.
  try {
    for (auto& segment : segments_) segment->reader.open_shared(owner, segment->start);
  } catch (...) {
    segments_.clear();
  }
}

void SegmentedRead::run(const std::function<void(std::size_t, Segment&)>& work) {
  std::vector<std::thread> threads(segments_.size());
  std::vector<bool> started(segments_.size(), false);
  for (std::size_t k = 1; k < segments_.size(); ++k) {
    Segment& segment = *segments_[k];
    started[k] = platform::start_worker(threads[k], [&work, k, &segment] {
      run_guarded(work, k, segment);
    });
  }
  run_guarded(work, 0, *segments_[0]);
  for (std::size_t k = 1; k < segments_.size(); ++k) {
    if (started[k]) {
      threads[k].join();
    } else {
      run_guarded(work, k, *segments_[k]);
    }
  }
  for (auto& segment : segments_) segment->reader.close();
}

std::size_t SegmentedRead::holding() const {
  for (std::size_t k = 0; k < segments_.size(); ++k) {
    const Segment& segment = *segments_[k];
    if (!segment.finished) return 0;
    if (segment.data_ended) return k + 1;
    if (k + 1 == segments_.size() || segment.stop != segments_[k + 1]->start) return 0;
  }
  return 0;
}

}  // namespace de103::conversion
