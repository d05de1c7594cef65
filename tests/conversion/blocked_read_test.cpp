// A stop signal ends the run while a read of the input blocks (a slow or remote file system that
// never answers): on the run's own thread, on the thread that reads ahead, and on the threads of
// the shared passes. The run ends as the signal says, with every file closed, and no thread is
// left behind blocked.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "conversion/program_flow.h"
#include "support/fault_file_system.h"
#include "textio/block_size.h"
#include "textio/byte_stream_fakes.h"
#include "textio/console.h"
#include "textio/run_checks.h"
#include "textio/run_error.h"
#include "textio/stop_signals.h"
#include "textio/stream_console.h"

namespace de103::conversion {
namespace {

using platform::Refusal;
using platform::TransferResult;

constexpr const char* INPUT_PATH = "C:\\ZK.CSV";

// The files of a FaultFileSystem, whose reads from byte `blocked_from` on wait on a pipe that
// never gets a byte, as a host read waits: only a signal ends the wait, and the read is then
// refused as interrupted.
class BlockingFileSystem final : public platform::FileSystem {
 public:
  explicit BlockingFileSystem(std::uint64_t blocked_from) : blocked_from_(blocked_from) {
    files.transfers_on_threads = true;
    if (::pipe(never_) != 0) never_[0] = never_[1] = -1;
  }
  ~BlockingFileSystem() override {
    for (const int end : never_) {
      if (end >= 0) ::close(end);
    }
  }

  testing::FaultFileSystem files;
  std::atomic<int> blocked{0};      // reads waiting now
  std::atomic<int> interrupted{0};  // reads that a signal ended

  std::optional<std::string> current_directory() override { return files.current_directory(); }
  bool drive_exists(char letter) override { return files.drive_exists(letter); }
  platform::OpenResult open_read(std::string_view path) override { return files.open_read(path); }
  platform::OpenResult open_write(std::string_view path) override { return files.open_write(path); }
  Refusal create_empty(std::string_view path) override { return files.create_empty(path); }
  TransferResult read(platform::FileHandle handle, char* buffer, std::size_t size) override {
    if (plain_offset_ >= blocked_from_) return wait();
    const TransferResult got = files.read(handle, buffer, size);
    plain_offset_ += got.count;
    return got;
  }
  TransferResult write(platform::FileHandle handle, const char* data, std::size_t size) override {
    return files.write(handle, data, size);
  }
  Refusal truncate(platform::FileHandle handle) override { return files.truncate(handle); }
  Refusal close(platform::FileHandle handle) override {
    plain_offset_ = 0;
    return files.close(handle);
  }
  bool transfers_on_any_thread() const override { return true; }
  bool positional_reads() const override { return true; }
  TransferResult read_at(platform::FileHandle handle, std::uint64_t offset, char* buffer,
                         std::size_t size) override {
    if (offset >= blocked_from_) return wait();
    return files.read_at(handle, offset, buffer, size);
  }
  std::optional<std::uint64_t> size_of(platform::FileHandle handle) override {
    return files.size_of(handle);
  }
  std::optional<platform::FileId> identity(std::string_view path) override {
    return files.identity(path);
  }
  std::optional<platform::FileId> identity(platform::FileHandle handle) override {
    return files.identity(handle);
  }

 private:
  TransferResult wait() {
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
    return {0, Refusal::interrupted};
  }

  const std::uint64_t blocked_from_;
  std::uint64_t plain_offset_ = 0;  // of the plain reads: one file is read at a time
  int never_[2] = {-1, -1};
};

// A fund list of about `bytes` bytes.
std::string fund_list(std::size_t bytes) {
  std::string text = "Fund prices\r\nName,Ticker,Price\r\n";
  for (int i = 0; text.size() < bytes; ++i) {
    text += "Fund number " + std::to_string(i) + ",T" + std::to_string(i % 997) + ",1." +
            std::to_string(i % 100) + "\r\n";
  }
  return text;
}

struct Stopped {
  std::optional<int> signal_number;  // the signal the run ended by
  bool all_closed = false;
  int interrupted = 0;
};

// A whole run over `input` whose reads block from `blocked_from` on, and SIGTERM for the run's
// own thread once a read blocks; `sharing` as for the host.
Stopped stop_blocked_run(const std::string& input, std::uint64_t blocked_from,
                         const WorkSharing& sharing) {
  BlockingFileSystem fs(blocked_from);
  fs.files.files[INPUT_PATH] = input;
  textio::RunChecks checks;
  textio::StopSignals stop_signals(checks);
  // SIGTERM reaches the run's own thread inside a blocked read of its own, or else at any
  // moment of a wait for another thread.
  sigset_t term, before;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, &before);
  const pthread_t run_thread = pthread_self();
  std::thread signaller([&] {
    while (fs.blocked.load() == 0) std::this_thread::yield();
    pthread_kill(run_thread, SIGTERM);
  });
  Stopped stopped;
  {
    testing::ScriptedInput in("ZK.CSV\r\r");
    testing::CapturedOutput out;
    textio::StreamConsoleOutput output(out, textio::StreamConsoleOutput::REDIRECTED_WIDTH);
    textio::StreamKeyInput keys(in);
    textio::Console console(output, keys);
    // While it waits for another thread, the run's own thread takes the signal at once.
    if (sharing.threads > 1 || blocked_from >= textio::FILE_BLOCK_SIZE) {
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    try {
      run_program(console, fs, false, &checks, sharing);
    } catch (const textio::RunSignal& signal) {
      stopped.signal_number = signal.signal_number();
    }
  }
  signaller.join();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  stopped.all_closed = fs.files.all_closed();
  stopped.interrupted = fs.interrupted.load();
  EXPECT_EQ(fs.blocked.load(), 0) << "a thread is still blocked in a read";
  return stopped;
}

TEST(BlockedRead, OnTheRunsOwnThreadEndsTheRunAtTheStopSignal) {
  // The first block of a small file: read on the run's own thread.
  const Stopped stopped = stop_blocked_run(fund_list(5000), 0, {});
  EXPECT_EQ(stopped.signal_number, SIGTERM);
  EXPECT_TRUE(stopped.all_closed);
  EXPECT_EQ(stopped.interrupted, 1);
}

TEST(BlockedRead, OnTheThreadThatReadsAheadEndsTheRunAtTheStopSignal) {
  // The blocks behind the first of a larger file are read ahead on a thread of their own.
  const Stopped stopped = stop_blocked_run(fund_list(1 << 20), 3 * textio::FILE_BLOCK_SIZE, {});
  EXPECT_EQ(stopped.signal_number, SIGTERM);
  EXPECT_TRUE(stopped.all_closed);
  EXPECT_GE(stopped.interrupted, 1);
}

TEST(BlockedRead, OnTheThreadsOfTheSharedPassesEndsTheRunAtTheStopSignal) {
  // Parts behind the middle of the file never come.
  const std::string input = fund_list(1 << 20);
  const Stopped stopped = stop_blocked_run(input, input.size() / 2, {4, 1, 4096, 4096});
  EXPECT_EQ(stopped.signal_number, SIGTERM);
  EXPECT_TRUE(stopped.all_closed);
  EXPECT_GE(stopped.interrupted, 1);
}

}  // namespace
}  // namespace de103::conversion
