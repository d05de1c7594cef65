// A stop signal ends the run while a read of the input or a write of the report blocks (a slow
// or remote file system that never answers): on the run's own thread, on the thread that reads
// ahead, on the threads of the shared passes and on the thread that writes behind. The run ends
// as the signal says, with every file closed, and no thread is left behind blocked.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "console/byte_stream_fakes.h"
#include "console/console.h"
#include "console/stream_console.h"
#include "conversion/program_flow.h"
#include "datafile/block_size.h"
#include "platform/stop_signals.h"
#include "run/run_checks.h"
#include "run/run_error.h"
#include "support/posix/blocking_file_system.h"

namespace de103::conversion {
namespace {

using testing::BlockingFileSystem;

constexpr const char* INPUT_PATH = "C:\\ZK.CSV";
constexpr const char* REPORT_PATH = "C:\\ZK.TXT";
// How long a run may take to block, and then to end at the signal, before the test gives up
// on it: far more than a run takes under the sanitizers on a loaded machine.
constexpr auto GIVE_UP = std::chrono::seconds(30);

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
  bool blocked_on_thread = false;  // the call that blocked was made on another thread
  std::optional<std::string> report;
};

// Where the run blocks.
struct Blocked {
  std::uint64_t read_from = BlockingFileSystem::NEVER;     // the first byte read that blocks
  std::uint64_t write_number = BlockingFileSystem::NEVER;  // the first write that blocks
  bool on_run_thread = false;  // whether the blocked call is the run's own thread's
  bool threads = true;         // whether the file system lets the transfers run on threads
};

// A whole run over `input` that blocks where `blocked` says, and SIGTERM for the run's own
// thread once a call blocks; `sharing` as for the host.
Stopped stop_blocked_run(const std::string& input, const Blocked& blocked,
                         const WorkSharing& sharing) {
  BlockingFileSystem fs(blocked.read_from, blocked.write_number);
  fs.files.files[INPUT_PATH] = input;
  fs.files.transfers_on_threads = blocked.threads;
  run::RunChecks checks;
  fs.checks = &checks;
  platform::StopSignals stop_signals(checks);
  // SIGTERM reaches the run's own thread inside a blocked read of its own, or else at any
  // moment of a wait for another thread.
  sigset_t term, before;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, &before);
  const pthread_t run_thread = pthread_self();
  std::mutex mutex;
  std::condition_variable run_ended;
  std::atomic<bool> ended{false};
  std::thread signaller([&] {
    const auto block_by = std::chrono::steady_clock::now() + GIVE_UP;
    while (fs.blocked.load() == 0) {
      if (ended.load()) return;
      if (std::chrono::steady_clock::now() > block_by) {
        ADD_FAILURE() << "no call blocked within " << GIVE_UP.count() << " s";
        fs.release();
        return;
      }
      std::this_thread::yield();
    }
    pthread_kill(run_thread, SIGTERM);
    std::unique_lock lock(mutex);
    if (!run_ended.wait_for(lock, GIVE_UP, [&] { return ended.load(); })) {
      // The blocked calls are refused, so that the run ends and the test with it.
      ADD_FAILURE() << "the run did not end within " << GIVE_UP.count() << " s of SIGTERM";
      fs.release();
    }
  });
  Stopped stopped;
  {
    testing::ScriptedInput in("ZK.CSV\r\r");
    testing::CapturedOutput out;
    console::StreamConsoleOutput output(out, console::StreamConsoleOutput::REDIRECTED_WIDTH);
    console::StreamKeyInput keys(in);
    console::Console console(output, keys);
    // While it waits for another thread, the run's own thread takes the signal at once.
    if (!blocked.on_run_thread) {
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    try {
      run_program(console, fs, false, &checks, sharing);
    } catch (const run::RunSignal& signal) {
      stopped.signal_number = signal.signal_number();
    }
  }
  {
    const std::lock_guard lock(mutex);
    ended = true;
  }
  run_ended.notify_all();
  signaller.join();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  stopped.all_closed = fs.files.all_closed();
  stopped.interrupted = fs.interrupted.load();
  stopped.blocked_on_thread = fs.blocked_on_thread.load();
  if (fs.files.files.count(REPORT_PATH) != 0) stopped.report = fs.files.files.at(REPORT_PATH);
  EXPECT_EQ(fs.blocked.load(), 0) << "a thread is still blocked";
  return stopped;
}

TEST(BlockedRead, OnTheRunsOwnThreadEndsTheRunAtTheStopSignal) {
  // The first block of a small file: read on the run's own thread.
  const Stopped stopped =
      stop_blocked_run(fund_list(5000), {0, BlockingFileSystem::NEVER, true}, {});
  EXPECT_EQ(stopped.signal_number, SIGTERM);
  EXPECT_TRUE(stopped.all_closed);
  EXPECT_EQ(stopped.interrupted, 1);
}

TEST(BlockedRead, OnTheThreadThatReadsAheadEndsTheRunAtTheStopSignal) {
  // The blocks behind the first of a larger file are read ahead on a thread of their own.
  const Stopped stopped = stop_blocked_run(fund_list(1 << 20), {3 * datafile::FILE_BLOCK_SIZE}, {});
  EXPECT_EQ(stopped.signal_number, SIGTERM);
  EXPECT_TRUE(stopped.all_closed);
  EXPECT_GE(stopped.interrupted, 1);
}

TEST(BlockedRead, OnTheThreadsOfTheSharedPassesEndsTheRunAtTheStopSignal) {
  // Parts behind the middle of the file never come.
  const std::string input = fund_list(1 << 20);
  const Stopped stopped = stop_blocked_run(input, {input.size() / 2}, {4, 1, 4096, 4096});
  EXPECT_EQ(stopped.signal_number, SIGTERM);
  EXPECT_TRUE(stopped.all_closed);
  EXPECT_GE(stopped.interrupted, 1);
}

TEST(BlockedWrite, EndsTheRunAtTheStopSignalWithTheReportKeepingWhatItTook) {
  const struct {
    const char* name;
    std::size_t input_bytes;
    Blocked blocked;
    WorkSharing sharing;
    std::size_t report_bytes;  // what the report file keeps
  } cases[] = {
      // A report of less than a block: its one write is made by the run's own thread, at the
      // close of pass 3.
      {"on the run's own thread", 5000, {BlockingFileSystem::NEVER, 1, true}, {}, 0},
      // The third block of a file system that writes on the run's own thread alone; the blocks
      // behind it are never made.
      {"on the run's own thread, a report of many blocks",
       1 << 20,
       {BlockingFileSystem::NEVER, 3, true, false},
       {},
       2 * datafile::FILE_BLOCK_SIZE},
      // The third block on the thread that writes behind, while the run's own thread fills the
      // blocks behind it or waits for room; the blocks behind it are dropped.
      {"on the thread that writes behind",
       1 << 20,
       {BlockingFileSystem::NEVER, 3},
       {},
       2 * datafile::FILE_BLOCK_SIZE},
      {"on the thread that writes behind, the rows shared",
       1 << 20,
       {BlockingFileSystem::NEVER, 3},
       {4, 1, 4096, 4096},
       2 * datafile::FILE_BLOCK_SIZE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Stopped stopped = stop_blocked_run(fund_list(c.input_bytes), c.blocked, c.sharing);
    EXPECT_EQ(stopped.signal_number, SIGTERM);
    EXPECT_TRUE(stopped.all_closed);
    EXPECT_GE(stopped.interrupted, 1);
    EXPECT_EQ(stopped.blocked_on_thread, !c.blocked.on_run_thread);
    ASSERT_TRUE(stopped.report.has_value());
    EXPECT_EQ(stopped.report->size(), c.report_bytes);
  }
}

}  // namespace
}  // namespace de103::conversion
