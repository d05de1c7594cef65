#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"

namespace de103::testing {

// A file system in memory, keyed by the normalised path as the text layer hands it over, that
// fails exactly where it is told to: an open refused with any refusal, a read refused from a
// chosen byte of one opening, a disk that takes a chosen number of bytes and then fewer than it
// is given, a write, a truncation or a close refused. Told nothing, it is a plain file system
// in memory that notes what is asked of it, on which the unit tests run the reader and writer.
//
// Openings of a path are counted from 1 in the order the run makes them, so that a fault can
// hit one pass of the conversion alone (the input is opened once per pass).
class FaultFileSystem final : public platform::FileSystem {
 public:
  using Refusal = platform::Refusal;
  static constexpr int EVERY_OPENING = 0;
  static constexpr int EVERY_WRITE = 0;

  // --- The files --------------------------------------------------------------------------
  std::map<std::string, std::string> files;
  // A file too large to hold: `size` bytes, byte i being pattern[i % pattern.size()]. It can
  // only be read.
  struct GeneratedFile {
    std::string pattern;
    std::uint64_t size = 0;
  };
  std::map<std::string, GeneratedFile> generated;
  // Second names of a file, as a hard link gives them: path -> the path of the file it reaches.
  std::map<std::string, std::string> links;
  std::string current = "\\";
  bool current_fails = false;
  // With PathStyle::host the paths are the names as the command line gives them.
  platform::PathStyle style = platform::PathStyle::dos;

  // --- The faults -------------------------------------------------------------------------
  struct OpenFault {
    std::string path;
    bool writing = false;
    int opening = EVERY_OPENING;  // which opening of the path in that mode, from 1
    Refusal refusal = Refusal::other;
  };
  std::vector<OpenFault> open_faults;
  // create_empty refused by path; the file is then not created.
  std::map<std::string, Refusal> create_faults;
  // create_empty answers that it made the file but makes nothing.
  bool created_file_vanishes = false;

  // Reads of one opening deliver the bytes in front of `from` and are refused from there on: a
  // read that crosses `from` stops at it, the next one is refused.
  struct ReadFault {
    std::string path;
    int opening = EVERY_OPENING;
    std::uint64_t from = 0;
    Refusal refusal = Refusal::hardware;
  };
  std::optional<ReadFault> read_fault;
  // The first read of one opening that would deliver byte `byte` is refused whole, once; the
  // reads behind it get their bytes, as from a device that fails a read now and then.
  // With `cut`, the reads stop in front of `byte` until the one that begins there is refused:
  // whoever makes it, every reader meets the refusal at the same byte. With `each_opening`,
  // every opening that the fault hits meets it once, not only the first.
  struct OneTimeReadFault {
    std::string path;
    int opening = EVERY_OPENING;
    std::uint64_t byte = 0;
    Refusal refusal = Refusal::hardware;
    bool cut = false;
    bool each_opening = false;
  };
  std::optional<OneTimeReadFault> one_time_read_fault;
  bool one_time_read_fault_met = false;
  std::uint64_t one_time_read_fault_position = 0;  // of the (last) read it refused
  // The most bytes one read delivers, as a pipe or a slow device gives them.
  std::size_t read_chunk = std::numeric_limits<std::size_t>::max();

  // The bytes the disk still takes, across all writes; a write that finds less room takes what
  // there is and answers with `full_disk` (Refusal::none: a short count alone).
  std::optional<std::uint64_t> disk_room;
  Refusal full_disk = Refusal::disk_full;
  // Every odd-numbered write call takes half its bytes and is refused as interrupted, as a
  // signal that is no stop signal cuts a write of a slow device short.
  bool writes_interrupted = false;
  // The n-th write call (from 1), or every one, is refused whole.
  struct WriteFault {
    int write_number = 1;  // or EVERY_WRITE
    Refusal refusal = Refusal::other;
  };
  std::optional<WriteFault> write_fault;
  Refusal truncate_refusal = Refusal::none;
  // Closes refused by path; the handle is released all the same, as the host does.
  std::map<std::string, Refusal> close_faults;

  // Whether the text layer may read ahead and write behind on threads of its own, as with the
  // host's file system; every call is then made under one lock. The whole runs of the fault
  // tests set it when the environment holds DE103_FAULTS_ON_THREADS.
  bool transfers_on_threads = false;
  static bool threads_from_environment();

  // --- What happened ----------------------------------------------------------------------
  // In order: "open_read PATH", "open_write PATH", "create PATH", "read N", "write N",
  // "truncate", "close PATH".
  std::vector<std::string> log;
  // The bytes each plain read asked for, and each write was given, in order.
  std::vector<std::size_t> read_sizes;
  std::vector<std::size_t> write_sizes;
  std::uint64_t bytes_read = 0;
  // The bytes read in place, by the thread that read them.
  std::map<std::thread::id, std::uint64_t> bytes_read_in_place;
  int writes = 0;
  // The thread of each plain read and of each write, in order: taken under the lock, so that
  // they may be asked while the transfers go on.
  std::vector<std::thread::id> read_threads();
  std::vector<std::thread::id> write_threads();

  std::size_t open_count() const { return handles_.size(); }
  // Whether every file that was opened has been closed again.
  bool all_closed() const { return handles_.empty(); }

  // --- platform::FileSystem ---------------------------------------------------------------
  platform::PathStyle path_style() const override { return style; }
  std::optional<std::string> current_directory(char drive) override;
  bool drive_exists(char letter) override { return letter == 'C'; }
  platform::OpenResult open_read(std::string_view path) override;
  platform::OpenResult open_write(std::string_view path) override;
  Refusal create_empty(std::string_view path) override;
  platform::TransferResult read(platform::FileHandle handle, char* buffer,
                                std::size_t size) override;
  platform::TransferResult write(platform::FileHandle handle, const char* data,
                                 std::size_t size) override;
  Refusal truncate(platform::FileHandle handle) override;
  Refusal close(platform::FileHandle handle) override;
  std::optional<platform::FileId> identity(std::string_view path) override;
  std::optional<platform::FileId> identity(platform::FileHandle handle) override;
  bool transfers_on_any_thread() const override { return transfers_on_threads; }
  // Reads in place (neither logged nor counted in bytes_read), with the same read fault, when
  // the transfers may run on threads.
  bool positional_reads() const override { return transfers_on_threads; }
  platform::TransferResult read_at(platform::FileHandle handle, std::uint64_t offset,
                                   char* buffer, std::size_t size) override;
  std::optional<std::uint64_t> size_of(platform::FileHandle handle) override;

 private:
  struct Open {
    std::string path;  // the file reached, links followed
    bool writing = false;
    int opening = 0;
    std::uint64_t position = 0;
    bool met_one_time_fault = false;
  };
  platform::OpenResult open(std::string_view path, bool writing);
  std::string reached(std::string_view path) const;
  std::uint64_t file_size(const std::string& key) const;
  // The read fault's answer to a read of `open` from `position`, if it refuses the read; else
  // sets `end` to where the fault lets the read go at most.
  std::optional<platform::TransferResult> refused_read(const Open& open, std::uint64_t position,
                                                       std::uint64_t& end) const;
  // Whether the one-time read fault refuses a read of `size` bytes of `open` from `position`;
  // if not, a cut fault may bring `end` in front of its byte.
  bool refused_once(Open& open, std::uint64_t position, std::size_t size, std::uint64_t& end);
  std::size_t copy_out(const Open& open, std::uint64_t position, std::uint64_t end,
                       char* buffer, std::size_t size);
  bool exists(const std::string& key) const {
    return files.count(key) != 0 || generated.count(key) != 0;
  }

  std::map<platform::FileHandle, Open> handles_;
  std::map<std::pair<std::string, bool>, int> openings_;
  std::vector<std::thread::id> read_threads_;
  std::vector<std::thread::id> write_threads_;
  std::recursive_mutex mutex_;
  platform::FileHandle next_handle_ = 3;
};

}  // namespace de103::testing
