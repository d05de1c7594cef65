#pragma once

#include <cstdint>

namespace de103::conversion {

// How far a pass may share its reading between threads, where the file system lets one file be
// read in several places at once: in parts, each read by one thread. A pass that shares its
// work gives exactly what it gives alone; a file too small for two shares is read on the run's
// own thread alone.
struct WorkSharing {
  static constexpr unsigned MAX_THREADS = 5;
  // The width scan's parts keep nothing but a width per column, and its readers' blocks go back
  // before the rows begin: it may take more threads.
  static constexpr unsigned MAX_SCAN_THREADS = 16;
  static constexpr std::uint64_t MIN_SHARE = std::uint64_t{4} << 20;

  static constexpr std::uint64_t PART_BYTES = std::uint64_t{32} << 10;
  static constexpr std::uint64_t SCAN_PART_BYTES = std::uint64_t{1} << 20;

  // Threads that work on the parts, the run's own included, which waits for the parts'
  // results in order and works on the parts left meanwhile.
  unsigned threads = 1;
  std::uint64_t min_share = MIN_SHARE;    // the rest of the file is shared from twice this on
  std::uint64_t part_bytes = PART_BYTES;  // of the input, per part of the report's rows
  // Per part of the width scan, whose parts keep nothing but a width per column: large, so
  // that the threads seldom wait for each other.
  std::uint64_t scan_part_bytes = SCAN_PART_BYTES;
  // Records of the longest kind, at least, per part of the report's rows (0: any number), so
  // that a part of a file of very wide records does not lie within one of them; up to
  // MAX_PART_BYTES.
  std::uint64_t records_per_part = 0;
  static constexpr std::uint64_t MAX_PART_BYTES = std::uint64_t{1} << 20;

  // Whether the reading ahead and the writing behind of the files get threads of their own,
  // where the file system allows them.
  bool transfer_threads = true;
  // Parts of the report's rows that the threads together may have laid out ahead of the one
  // that the run's own thread writes, at least one each: with too few, the threads wait on the
  // writing, and the writing on them; each holds its rows in memory.
  unsigned row_parts_ahead = 0;
  static constexpr unsigned ROW_PARTS_AHEAD = 12;
  // Parts of the width scan that the threads together may have measured ahead of the one whose
  // widths the run's own thread takes, at least one each: a part keeps only its widths, and
  // with few, a thread that is done waits for the run's own thread, which may be measuring a
  // part itself.
  unsigned scan_parts_ahead = 0;
  static constexpr unsigned SCAN_PARTS_AHEAD_PER_THREAD = 2;

  // Threads that lay out the report's rows, the run's own included, which also writes them,
  // the laid-out parts into the report's blocks, and keeps the writing behind busy; 0 for as
  // many as `threads`.
  unsigned row_threads = 0;
  unsigned row_thread_count() const { return row_threads > 0 ? row_threads : threads; }
  // Whether the run's own thread works on parts too, whenever the part due is not ready.
  bool owner_works = true;
  // Whether the report may still be written behind, on a thread of its own, once its rows are
  // laid out on threads.
  bool write_behind_shared_rows = true;

  // For a process that may use `processors` processors: from two on, a thread per processor
  // for the width scan, up to MAX_SCAN_THREADS, and one fewer for the rows, at least two and up
  // to MAX_THREADS; ROW_PARTS_AHEAD parts of rows ahead, and SCAN_PARTS_AHEAD_PER_THREAD parts
  // of the scan per thread; the transfers on threads of their own, but for the writing behind
  // of rows laid out on threads with two processors. With one processor, no thread besides the
  // run's own.
  static WorkSharing for_processors(unsigned processors);
  // For the processors that this process may use.
  static WorkSharing for_host();
};

}  // namespace de103::conversion
