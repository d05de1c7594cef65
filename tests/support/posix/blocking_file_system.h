#pragma once

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "support/fault_file_system.h"
#include "support/forwarding_file_system.h"

namespace de103::testing {

// The files of a FaultFileSystem, whose reads from byte `blocked_from` on, and whose writes
// from the `blocked_write`-th on (counted from 1), wait on a pipe that never gets a byte, as a
// host call waits on a hung device: only a signal ends the wait, and the call is then refused
// as interrupted. SIGTERM is taken only inside the wait.
class BlockingFileSystem final : public ForwardingFileSystem {
 public:
  static constexpr std::uint64_t NEVER = UINT64_MAX;

  explicit BlockingFileSystem(std::uint64_t blocked_from, std::uint64_t blocked_write = NEVER)
      : ForwardingFileSystem(files), blocked_from_(blocked_from), blocked_write_(blocked_write) {
    files.transfers_on_threads = true;
    if (::pipe(never_) != 0) never_[0] = never_[1] = -1;
  }
  ~BlockingFileSystem() override {
    for (const int end : never_) {
      if (end >= 0) ::close(end);
    }
  }

  FaultFileSystem files;
  std::atomic<int> blocked{0};                 // calls waiting now
  std::atomic<int> interrupted{0};             // calls that a signal ended
  std::atomic<bool> blocked_on_thread{false};  // a call waited on a thread that is not the run's

  platform::TransferResult read(platform::FileHandle handle, char* buffer,
                                std::size_t size) override {
    if (plain_offset_ >= blocked_from_) return wait();
    const platform::TransferResult got = files.read(handle, buffer, size);
    plain_offset_ += got.count;
    return got;
  }
  platform::TransferResult write(platform::FileHandle handle, const char* data,
                                 std::size_t size) override {
    if (++writes_ >= blocked_write_) return wait();
    return files.write(handle, data, size);
  }
  platform::Refusal close(platform::FileHandle handle) override {
    plain_offset_ = 0;
    return files.close(handle);
  }
  platform::TransferResult read_at(platform::FileHandle handle, std::uint64_t offset, char* buffer,
                                   std::size_t size) override {
    if (offset >= blocked_from_) return wait();
    return files.read_at(handle, offset, buffer, size);
  }

 private:
  platform::TransferResult wait() {
    if (std::this_thread::get_id() != run_thread_) blocked_on_thread = true;
    ++blocked;
    // SIGTERM, blocked outside the wait on the run's thread, is taken only inside it: the
    // signal cannot come between the count above and the wait.
    sigset_t during;
    pthread_sigmask(SIG_SETMASK, nullptr, &during);
    sigdelset(&during, SIGTERM);
    pollfd never{never_[0], POLLIN, 0};
    while (::ppoll(&never, 1, nullptr, &during) >= 0 || errno != EINTR) {
    }
    --blocked;
    ++interrupted;
    return {0, platform::Refusal::interrupted};
  }

  const std::uint64_t blocked_from_;
  const std::uint64_t blocked_write_;
  const std::thread::id run_thread_ = std::this_thread::get_id();
  std::atomic<std::uint64_t> writes_{0};
  std::uint64_t plain_offset_ = 0;  // of the plain reads: one file is read at a time
  int never_[2] = {-1, -1};
};

}  // namespace de103::testing
