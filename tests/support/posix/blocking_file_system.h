#pragma once

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "run/run_checks.h"
#include "support/fault_file_system.h"
#include "support/forwarding_file_system.h"

namespace de103::testing {

// The files of a FaultFileSystem, whose reads from byte `blocked_from` on, and whose writes
// from the `blocked_write`-th on (counted from 1), wait on a pipe that never gets a byte, as a
// host call waits on a hung device: only a signal ends the wait, and the call is then refused
// as interrupted. Inside a call SIGTERM is taken only in the wait.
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
  // The run's requests, for the calls of the run's own thread: see wait().
  const run::RunChecks* checks = nullptr;
  std::atomic<int> blocked{0};                 // calls waiting now
  std::atomic<int> interrupted{0};             // calls that a signal ended
  std::atomic<bool> blocked_on_thread{false};  // a call waited on a thread that is not the run's

  platform::TransferResult read(platform::FileHandle handle, char* buffer,
                                std::size_t size) override {
    if (plain_offset_ >= blocked_from_) return wait(true);
    const platform::TransferResult got = files.read(handle, buffer, size);
    plain_offset_ += got.count;
    return got;
  }
  platform::TransferResult write(platform::FileHandle handle, const char* data,
                                 std::size_t size) override {
    if (++writes_ >= blocked_write_) return wait(false);
    return files.write(handle, data, size);
  }
  platform::Refusal close(platform::FileHandle handle) override {
    plain_offset_ = 0;
    return files.close(handle);
  }
  platform::TransferResult read_at(platform::FileHandle handle, std::uint64_t offset, char* buffer,
                                   std::size_t size) override {
    if (offset >= blocked_from_) return wait(true);
    return files.read_at(handle, offset, buffer, size);
  }

  // Ends every wait, now and from now on, with the call refused as a failure of the device:
  // for a test that gives up on a run that does not end.
  void release() {
    released_ = true;
    const ssize_t written = ::write(never_[1], "", 1);
    (void)written;
  }

 private:
  platform::TransferResult wait(bool read) {
    const bool on_run_thread = std::this_thread::get_id() == run_thread_;
    if (!on_run_thread) blocked_on_thread = true;
    // SIGTERM is blocked from here to the wait, which alone takes it: the signal cannot come
    // between the count below and the wait.
    sigset_t term, outside;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &outside);
    sigset_t during = outside;
    sigdelset(&during, SIGTERM);
    platform::TransferResult result{0, platform::Refusal::interrupted};
    // The run's own thread may also take the signal at any moment of a wait for another thread,
    // such as one for a part that the run's own thread did not work on. Taken in front of a
    // read, behind the run's last look at it, it would leave a host call waiting for good, which
    // no program can help: it counts as taken in the wait.
    const bool taken_already = read && on_run_thread && checks && checks->stop_requested();
    if (!taken_already) {
      ++blocked;
      pollfd never{never_[0], POLLIN, 0};
      for (;;) {
        if (::ppoll(&never, 1, nullptr, &during) < 0 && errno == EINTR) break;
        if (released_) {
          result.refusal = platform::Refusal::hardware;
          break;
        }
      }
      --blocked;
    }
    if (result.refusal == platform::Refusal::interrupted) ++interrupted;
    pthread_sigmask(SIG_SETMASK, &outside, nullptr);
    return result;
  }

  const std::uint64_t blocked_from_;
  const std::uint64_t blocked_write_;
  const std::thread::id run_thread_ = std::this_thread::get_id();
  std::atomic<std::uint64_t> writes_{0};
  std::uint64_t plain_offset_ = 0;  // of the plain reads: one file is read at a time
  std::atomic<bool> released_{false};
  int never_[2] = {-1, -1};
};

}  // namespace de103::testing
