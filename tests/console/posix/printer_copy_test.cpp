#include "console/printer_copy.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "console/byte_stream_fakes.h"
#include "console/stream_console.h"
#include "conversion/run_frame.h"
#include "datafile/channel_table.h"
#include "platform/printer.h"
#include "run/failure_number.h"
#include "run/run_error.h"

namespace de103::console {
namespace {

using testing::CapturedOutput;
using testing::failure_number;
using testing::ScriptedInput;

// Each test runs with a stand-in `lp` of its own in a fresh folder, first on PATH, and with a
// closed pipe a refused write instead of the end of the process, as in the program.
class PrinterCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "de103-printer-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    saved_sigpipe_ = std::signal(SIGPIPE, SIG_IGN);
  }

  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    std::signal(SIGPIPE, saved_sigpipe_);
    std::filesystem::remove_all(folder_);
  }

  // An `lp` that runs `script` with sh.
  void install_lp(const std::string& script) {
    const std::filesystem::path lp = folder_ / "lp";
    std::ofstream(lp) << "#!/bin/sh\n" << script << "\n";
    ASSERT_EQ(::chmod(lp.c_str(), 0755), 0);
    ::setenv("PATH", (folder_.string() + ":" + saved_path_).c_str(), 1);
  }
  // An `lp` that records every job: its bytes in `printed`, one line per job in `jobs`.
  void install_recording_lp() {
    install_lp("cat >> '" + (folder_ / "printed").string() + "' && echo job >> '" +
               (folder_ / "jobs").string() + "'");
  }
  std::string recorded(const char* name) const {
    std::ifstream file(folder_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }

  std::filesystem::path folder_;

 private:
  std::string saved_path_;
  void (*saved_sigpipe_)(int) = SIG_DFL;
};

// The console with both standard streams redirected and the printer copy between them.
struct CopiedConsole {
  explicit CopiedConsole(std::string typed = {}) : in(std::move(typed)) {}

  CapturedOutput out;
  StreamConsoleOutput output{out, StreamConsoleOutput::REDIRECTED_WIDTH};
  platform::Printer printer;
  PrinterCopyOutput copy{output, printer};
  ScriptedInput in;
  StreamKeyInput keys{in};
  Console console{copy, keys};
};

TEST_F(PrinterCopy, TextsPromptsLineEndsAndAnswersAreCopiedWithCrLf) {
  install_recording_lp();
  CopiedConsole c("zk.csv\r");
  c.console.print_line("BEFORE");
  c.copy.switch_copy();
  c.console.print_line("BANNER");
  c.console.print_text("INPUT  FILE NAME USED: ");
  c.console.print_line(std::string(58, 'N'));  // does not fit: a line end first
  c.console.print_text("A\tB\nC\rD");
  c.console.print_line("");
  EXPECT_EQ(c.console.prompt_line("ENTER INPUT .CSV FILE NAME"), "zk.csv");
  c.copy.switch_copy();  // hands the job in
  c.console.print_line("AFTER");

  EXPECT_EQ(recorded("printed"),
            "BANNER\r\n"
            "INPUT  FILE NAME USED: \r\n" +
                std::string(58, 'N') +
                "\r\n"
                "A\tB\r\nC\r\nD\r\n"
                "ENTER INPUT .CSV FILE NAME? zk.csv\r\n");
  EXPECT_EQ(recorded("jobs"), "job\n");
  // The console's own output is not changed by the copy.
  c.output.flush();
  EXPECT_EQ(c.out.log, "BEFORE\r\nBANNER\r\nINPUT  FILE NAME USED: \r\n" + std::string(58, 'N') +
                           "\r\nA\tB\r\nC\r\nD\r\nENTER INPUT .CSV FILE NAME? zk.csv\r\nAFTER\r\n");
}

TEST_F(PrinterCopy, EachSwitchingOnStartsAJob) {
  install_recording_lp();
  CopiedConsole c;
  for (const char* text : {"FIRST", "SECOND"}) {
    c.copy.switch_copy();
    c.console.print_line(text);
    c.copy.switch_copy();
  }
  EXPECT_EQ(recorded("printed"), "FIRST\r\nSECOND\r\n");
  EXPECT_EQ(recorded("jobs"), "job\njob\n");
}

TEST_F(PrinterCopy, FailureReportAndBreakAreNotCopied) {
  install_recording_lp();
  const struct {
    const char* name;
    std::function<void()> end;
  } cases[] = {
      {"failure", [] { run::fail_run(run::FILE_NOT_FOUND, run::CallSite::current()); }},
      {"break", [] { run::break_run(); }},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.name);
    std::filesystem::remove(folder_ / "printed");
    {
      CopiedConsole c;
      datafile::ChannelTable channels;
      conversion::RunFrame frame(c.console, channels, false);
      frame.execute([&] {
        c.copy.switch_copy();
        c.console.print_text("TEXT");
        e.end();
      });
      EXPECT_NE(c.out.log, "TEXT");  // the report, or "*Break*", is on the console
    }                                // the end of the run hands the job in
    EXPECT_EQ(recorded("printed"), "TEXT");
  }
}

TEST_F(PrinterCopy, NoLpIsAPrinterThatIsNotReady) {
  ::setenv("PATH", folder_.c_str(), 1);  // a folder without `lp`
  CopiedConsole c;
  c.copy.switch_copy();
  EXPECT_EQ(failure_number([&] { c.console.print_line("TEXT"); }), run::DEVICE_TIMEOUT);
  EXPECT_EQ(run::failure_message(run::DEVICE_TIMEOUT), "Device timeout");
}

TEST_F(PrinterCopy, SpoolerThatRefusesTheJobIsAPrinterThatIsNotReady) {
  install_lp("exit 1");
  const struct {
    const char* name;
    std::size_t length;  // of the text copied
  } cases[] = {
      // Whether the refusal shows at the write or when the job is handed in.
      {"a short text", 4},
      // Longer than a pipe holds: the write itself meets the refusal.
      {"a long text", 1 << 20},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    CopiedConsole c;
    c.copy.switch_copy();
    EXPECT_EQ(failure_number([&] {
                c.console.print_line(std::string(t.length, 'x'));
                c.copy.switch_copy();
              }),
              run::DEVICE_TIMEOUT);
  }
}

TEST_F(PrinterCopy, SpoolerThatStopsTakingBytesIsADeviceFault) {
  install_lp("head -c 10 > /dev/null\nexit 0");
  CopiedConsole c;
  c.copy.switch_copy();
  EXPECT_EQ(failure_number([&] { c.console.print_line(std::string(1 << 20, 'x')); }),
            run::DEVICE_FAULT);
  EXPECT_EQ(run::failure_message(run::DEVICE_FAULT), "Device fault");
}

void on_nudge(int) {}

TEST_F(PrinterCopy, StopSignalEndsAWriteOrAWaitThatTheSpoolerHoldsUp) {
  const struct {
    const char* name;
    const char* spooler;  // an `lp` that never ends by itself
    bool at_finish;       // held up when the job is handed in, else while it is written
  } cases[] = {
      {"a spooler that takes no bytes", "exec sleep 600", false},
      {"a spooler that never ends the job", "cat > /dev/null\nexec sleep 600", true},
  };
  // A signal that cuts a host call short, as a stop signal does.
  struct sigaction nudge {};
  struct sigaction before {};
  nudge.sa_handler = on_nudge;
  sigemptyset(&nudge.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &nudge, &before), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path pid_file = folder_ / "lp.pid";
    std::filesystem::remove(pid_file);
    install_lp("echo $$ > '" + pid_file.string() + "'\n" + c.spooler);
    std::optional<int> stopped_by;
    std::atomic<bool> returned{false};
    int interrupts = 0;
    {
      platform::Printer printer;
      // What the run's check does with a stop signal waiting.
      printer.set_on_interrupt([&] {
        ++interrupts;
        throw run::RunSignal(SIGTERM);
      });
      const pthread_t held_up = pthread_self();
      std::thread nudger([&] {
        while (!returned.load()) {
          ::pthread_kill(held_up, SIGUSR1);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      });
      try {
        if (c.at_finish) {
          printer.write("job\r\n");
          printer.finish();
        } else {
          // More than a pipe holds.
          printer.write(std::string(4 << 20, 'x'));
        }
      } catch (const run::RunSignal& signal) {
        stopped_by = signal.signal_number();
      }
      returned.store(true);
      nudger.join();
      // The stand-in spooler is this test's own child: it is ended here, so that the
      // printer's end does not wait for it.
      pid_t lp = 0;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (lp <= 0 && std::chrono::steady_clock::now() < deadline) {
        std::ifstream pid_text(pid_file);
        if (!(pid_text >> lp)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_GT(lp, 0) << "the spooler never started";
      if (lp > 0) ::kill(lp, SIGKILL);
    }
    EXPECT_EQ(stopped_by, SIGTERM);
    EXPECT_EQ(interrupts, 1);
  }
  ::sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
}  // namespace de103::console
