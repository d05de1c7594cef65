/*
 * Passes each file operation on to an inner fake file system and, for reads and writes, first
 * notes the calling thread's id in one of two lists. One mutex guards both lists, since transfers
 * may come from several threads at once. Tests read the lists back to see which thread did the
 * work.
 */
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "support/fault_file_system.h"

namespace de103::testing {

// A FaultFileSystem that records the thread of each read and write; whether the transfers may
// run on threads is the inner one's say.
class ThreadRecordingFileSystem final : public platform::FileSystem {
 public:
  // Public so that a test can set it up and inspect it directly; the mutex below does not cover
  // it.
  FaultFileSystem inner;

  std::vector<std::thread::id> read_threads() {
    const std::lock_guard lock(mutex_);
    // The copy is made before the lock is released, so the caller's vector stays unchanged while
    // other threads go on recording.
    return read_threads_;
  }
  std::vector<std::thread::id> write_threads() {
    const std::lock_guard lock(mutex_);
    return write_threads_;
  }

  std::optional<std::string> current_directory() override { return inner.current_directory(); }
  bool drive_exists(char letter) override { return inner.drive_exists(letter); }
  platform::OpenResult open_read(std::string_view path) override { return inner.open_read(path); }
  platform::OpenResult open_write(std::string_view path) override { return inner.open_write(path); }
  platform::Refusal create_empty(std::string_view path) override {
    return inner.create_empty(path);
  }
  platform::TransferResult read(platform::FileHandle handle, char* buffer,
                                std::size_t size) override {
    {
      const std::lock_guard lock(mutex_);
      read_threads_.push_back(std::this_thread::get_id());
    }
    return inner.read(handle, buffer, size);
  }
  platform::TransferResult write(platform::FileHandle handle, const char* data,
                                 std::size_t size) override {
    {
      const std::lock_guard lock(mutex_);
      write_threads_.push_back(std::this_thread::get_id());
    }
    return inner.write(handle, data, size);
  }
  platform::Refusal truncate(platform::FileHandle handle) override {
    return inner.truncate(handle);
  }
  platform::Refusal close(platform::FileHandle handle) override { return inner.close(handle); }
  std::optional<platform::FileId> identity(std::string_view path) override {
    return inner.identity(path);
  }
  std::optional<platform::FileId> identity(platform::FileHandle handle) override {
    return inner.identity(handle);
  }
  bool transfers_on_any_thread() const override { return inner.transfers_on_any_thread(); }

 private:
  std::mutex mutex_;
  std::vector<std::thread::id> read_threads_;
  std::vector<std::thread::id> write_threads_;
};

}  // namespace de103::testing
