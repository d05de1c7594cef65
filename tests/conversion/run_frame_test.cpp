/*
 * Runs small bodies through RunFrame::execute and checks what a run leaves behind: the exit code,
 * the output, the files and the channel table. A body returns, fails or breaks; the frame reports
 * a failure, closes what the channel table still holds and, where told to, waits for a key.
 * RedirectedRun joins a frame to a console on scripted input and logged output. Readers and
 * writers are built on the same channel table as the frame, which is how a file left open by the
 * body gets closed.
 */
#include "conversion/run_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <new>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "console/byte_stream_fakes.h"
#include "console/stream_console.h"
#include "datafile/block_size.h"
#include "datafile/column_writer.h"
#include "datafile/sequential_reader.h"
#include "support/fault_file_system.h"
#include "support/open_channels.h"

namespace de103::conversion {
namespace {

using platform::Refusal;
using testing::CapturedOutput;
using testing::FaultFileSystem;
using testing::ScriptedInput;

// A regular expression, not a text: two groups of four upper-case hex digits, so that the place
// {0x1A2B, 0x00FF} matches as 1A2B:00FF.
const std::string PLACE = "[0-9A-F]{4}:[0-9A-F]{4}";

// Builds regular expression source for one whole report, with the line end in front and the one
// behind. The message goes in unescaped, so one holding a character such as "(" or "?" would have
// to be escaped by the caller. Two patterns joined match two reports with an empty line between
// them.
std::string report_pattern(std::string_view message) {
  return "\r\n" + std::string(message) + " in line No line number in module DE103    at address " +
         PLACE + "\r\n";
}

// A standard output that notes every write in the file system's log, so that a test can tell
// what reached the output before or after which file operation.
class LoggedOutput final : public platform::ByteOutput {
 public:
  explicit LoggedOutput(FaultFileSystem& fs) : fs_(fs) {}
  bool write(std::string_view bytes) override {
    // The bytes are kept twice: joined in `log`, for comparing the whole output, and as an entry
    // of their own in the file system's log, where their position among the file operations
    // counts.
    log.append(bytes);
    fs_.log.push_back("output " + std::string(bytes));
    return true;
  }
  std::string log;

 private:
  FaultFileSystem& fs_;
};

// A run with both standard streams redirected.
struct RedirectedRun {
  // The members are initialized in the order of their declaration, not of this list: `frame` must
  // stay last, since it is given `console` and `channels`, and `out` must stay behind `fs`, to
  // which it keeps a reference.
  explicit RedirectedRun(std::string typed = {}, bool wait_for_key = false)
      : in(std::move(typed)), frame(console, channels, wait_for_key) {}

  FaultFileSystem fs;
  datafile::ChannelTable channels;
  LoggedOutput out{fs};
  ScriptedInput in;
  console::StreamConsoleOutput output{out, console::StreamConsoleOutput::REDIRECTED_WIDTH};
  console::StreamKeyInput keys{in};
  console::Console console{output, keys};
  RunFrame frame;
};

TEST(RunFrame, ReportLineOfAMissingFile) {
  const run::RunError error(run::FILE_NOT_FOUND, run::FailurePlace{0x1A2B, 0x00FF});
  // report_line() gives the bare line; the line ends that report_pattern() expects around it are
  // not part of it.
  EXPECT_EQ(RunFrame::report_line(error),
            "File not found in line No line number in module DE103    at address 1A2B:00FF");
}

TEST(RunFrame, ReportLineOfANumberWithoutAMessage) {
  // The number 99 has no message of its own and gets the general one, and the small place {0, 1}
  // shows that both halves are filled up with zeros to four digits.
  EXPECT_EQ(RunFrame::report_line(run::RunError(99, run::FailurePlace{0, 1})),
            "Unprintable error in line No line number in module DE103    at address 0000:0001");
}

TEST(RunFrame, NormalEndWritesNothingAndExitsWith0) {
  RedirectedRun run;
  EXPECT_EQ(run.frame.execute([&] { run.console.print_line("FINISHED"); }), EXIT_NORMAL);
  EXPECT_EQ(run.out.log, "FINISHED\r\n");
}

TEST(RunFrame, NormalEndClosesWhatIsStillOpen) {
  RedirectedRun run;
  datafile::ColumnWriter writer(run.fs, run.channels);
  // The body leaves the writer open, so the three bytes reach the file only if the frame closes it
  // after the body returns.
  const int code = run.frame.execute([&] {
    writer.create("ZK.TXT");
    writer.write_text("abc");
  });
  EXPECT_EQ(code, EXIT_NORMAL);
  EXPECT_EQ(run.out.log, "");
  EXPECT_EQ(run.fs.files.at("C:\\ZK.TXT"), "abc");
  EXPECT_FALSE(testing::holds(run.channels, writer));
}

TEST(RunFrame, FailureIsReportedAndExitsWith255) {
  RedirectedRun run("zk.csv\r");
  datafile::SequentialReader reader(run.fs, run.channels);
  // The call site is taken outside the body and handed to open(), so that the expected report can
  // be built from the very same place below.
  const run::CallSite open_site = run::CallSite::current();
  const int code = run.frame.execute([&] {
    run.console.prompt_line("ENTER INPUT .CSV FILE NAME");
    reader.open("ZK.CSV", open_site);
  });
  EXPECT_EQ(code, EXIT_FAILURE_REPORTED);
  EXPECT_EQ(run.out.log,
            "ENTER INPUT .CSV FILE NAME? zk.csv\r\n"
            "\r\nFile not found in line No line number in module DE103    at address " +
                run::FailurePlace::of(open_site).text() + "\r\n");
  // Cuts off the prompt's line with its line end. What is left begins with the report's own
  // leading line end, as the pattern wants it.
  EXPECT_TRUE(std::regex_match(run.out.log.substr(run.out.log.find("\r\n") + 2),
                               std::regex(report_pattern("File not found"))));
}

TEST(RunFrame, ALackOfMemoryThatNoOperationTranslatedIsOutOfMemory) {
  RedirectedRun run;
  // A plain std::bad_alloc carries neither a number nor a place, yet the report must have the full
  // form, with an address in it.
  EXPECT_EQ(run.frame.execute([] { throw std::bad_alloc(); }), EXIT_FAILURE_REPORTED);
  EXPECT_TRUE(std::regex_match(run.out.log, std::regex(report_pattern("Out of memory"))));
}

TEST(RunFrame, WithoutAConsoleTellsEachFailureAndClosesTheOpenFiles) {
  FaultFileSystem fs;
  fs.files["C:\\ZK.CSV"] = "a\r\n";
  datafile::ChannelTable channels;
  std::vector<std::string> told;
  // This frame has no console: failures go to the function given here, which keeps the messages in
  // the order they are told.
  RunFrame frame(channels, [&](const run::RunError& error) { told.emplace_back(error.message()); });
  datafile::SequentialReader reader(fs, channels);
  datafile::ColumnWriter writer(fs, channels);
  const int code = frame.execute([&] {
    reader.open("ZK.CSV");
    writer.create("ZK.TXT");
    writer.write_text("abc");
    // Set after write_text() and before the reads. The refusal is nevertheless told second, which
    // shows that the three bytes are still waiting in the writer and are first written when the
    // frame closes it.
    fs.write_fault =
        FaultFileSystem::WriteFault{FaultFileSystem::EVERY_WRITE, Refusal::access_denied};
    reader.read_line();
    // The file holds one line, so this second read fails and ends the body.
    reader.read_line();
  });
  EXPECT_EQ(code, EXIT_FAILURE_REPORTED);
  EXPECT_EQ(told, (std::vector<std::string>{"Input past end of file", "Path/File access error"}));
  EXPECT_EQ(fs.open_count(), 0u);
  // The same frame runs a second body. A break is not told as a failure, so the count below stays
  // at the two messages of the first run.
  EXPECT_EQ(frame.execute([] { run::break_run(); }), EXIT_NORMAL);
  EXPECT_EQ(told.size(), 2u);
}

TEST(RunFrame, TwoCallSitesGiveTwoPlaces) {
  std::vector<std::string> reports;
  for (int site = 0; site < 2; ++site) {
    RedirectedRun run;
    datafile::SequentialReader reader(run.fs, run.channels);
    run.frame.execute([&] {
      // The two calls look alike but must stay two: a single call made in both rounds would be one
      // call site, and there would be no two places to compare.
      if (site == 0) {
        reader.open("ZK.CSV");
      } else {
        reader.open("ZK.CSV");
      }
    });
    // The pattern fixes everything but the address, so once both reports match it, a difference
    // between them can lie only in the place.
    ASSERT_TRUE(std::regex_match(run.out.log, std::regex(report_pattern("File not found"))));
    reports.push_back(run.out.log);
  }
  EXPECT_NE(reports[0], reports[1]);
}

TEST(RunFrame, EndOfInputAtAPromptIsReportedBehindThePrompt) {
  // The input ends without the carriage return that would finish the answer. The letters typed so
  // far do not show in the output: the report's line end follows the prompt's blank directly.
  RedirectedRun run("zk.c");
  EXPECT_EQ(run.frame.execute([&] { run.console.prompt_line("ENTER INPUT .CSV FILE NAME"); }),
            EXIT_FAILURE_REPORTED);
  EXPECT_TRUE(std::regex_match(run.out.log, std::regex("ENTER INPUT \\.CSV FILE NAME\\? " +
                                                       report_pattern("Input past end of file"))));
}

TEST(RunFrame, OpenFilesAreClosedAndTheWritersBytesReachTheFileAfterTheReport) {
  RedirectedRun run;
  run.fs.files["C:\\ZK.CSV"] = "a,b\r\n";
  run.fs.files["C:\\ZK.TXT"] = "OLD REPORT";
  datafile::SequentialReader reader(run.fs, run.channels);
  datafile::ColumnWriter writer(run.fs, run.channels);
  const int code = run.frame.execute([&] {
    reader.open("ZK.CSV");
    writer.create("ZK.TXT");
    // The file has two fields: "a" goes to the writer, "b" is read and dropped, and the third read
    // fails.
    writer.write_text(reader.read_field());
    reader.read_field();
    reader.read_field();  // past the end of the data
  });
  EXPECT_EQ(code, EXIT_FAILURE_REPORTED);
  EXPECT_TRUE(std::regex_match(run.out.log, std::regex(report_pattern("Input past end of file"))));
  // The old report was longer than the new one, so this also shows that nothing of "OLD REPORT"
  // remains behind the "a".
  EXPECT_EQ(run.fs.files.at("C:\\ZK.TXT"), "a");
  EXPECT_FALSE(testing::holds(run.channels, reader));
  EXPECT_FALSE(testing::holds(run.channels, writer));
  EXPECT_TRUE(run.channels.owners().empty());
  EXPECT_EQ(run.fs.open_count(), 0u);

  const auto& log = run.fs.log;
  // Looks for the message within one entry of the log, so it must reach the output in a single
  // write.
  const auto report = std::find_if(log.begin(), log.end(), [](const std::string& entry) {
    return entry.find("Input past end of file") != std::string::npos;
  });
  const auto truncate = std::find(log.begin(), log.end(), "truncate");
  // Both entries must exist before their positions are compared; a missing one would give end(),
  // which says nothing about the order.
  ASSERT_NE(report, log.end());
  ASSERT_NE(truncate, log.end());
  // The old file is cut only after the report is out: the failure is told before the closing
  // touches the file.
  EXPECT_LT(report, truncate) << ::testing::PrintToString(log);
}

TEST(RunFrame, FailureWhileClosingIsReportedBelowTheFirstAndClosingGoesOn) {
  RedirectedRun run;
  run.fs.files["C:\\ZK.CSV"] = "a\r\n";
  datafile::SequentialReader reader(run.fs, run.channels);
  datafile::ColumnWriter writer(run.fs, run.channels);
  const int code = run.frame.execute([&] {
    reader.open("ZK.CSV");
    writer.create("ZK.TXT");
    writer.write_text("abc");
    run.fs.write_fault =
        FaultFileSystem::WriteFault{FaultFileSystem::EVERY_WRITE, Refusal::access_denied};
    // The first read takes the only line and the second one fails. The writer's refused write then
    // comes up during the closing, which gives the second report.
    reader.read_line();
    reader.read_line();
  });
  EXPECT_EQ(code, EXIT_FAILURE_REPORTED);
  EXPECT_TRUE(std::regex_match(run.out.log, std::regex(report_pattern("Input past end of file") +
                                                       report_pattern("Path/File access error"))))
      << ::testing::PrintToString(run.out.log);
  EXPECT_FALSE(testing::holds(run.channels, reader));
  EXPECT_FALSE(testing::holds(run.channels, writer));
  EXPECT_EQ(run.fs.open_count(), 0u);
}

// An open file whose close is refused: it leaves its channel and fails with `number`, as a
// close that the host refuses does.
class RefusedClose final : public datafile::OpenChannel {
 public:
  // Enters itself in the table as the owner of `channel`. The table keeps its address, so the
  // object must stay in place for as long as the entry stands.
  RefusedClose(datafile::ChannelTable& channels, int channel, int number)
      : channels_(channels), channel_(channel), number_(number) {
    datafile::ChannelEntry entry;
    entry.path = "C:\\CH" + std::to_string(channel);
    entry.owner = this;
    channels_.enter(channel_, entry);
  }
  void close(const run::CallSite& where) override {
    // A second close of the same object does nothing, so each of them fails once at most.
    if (!channels_.in_use(channel_)) return;
    // The channel is given up before the failure, since fail_run() does not return. In the other
    // order the entry would stay in the table after the refused close.
    channels_.remove(channel_);
    run::fail_run(number_, where);
  }
  bool is_open() const { return channels_.in_use(channel_); }

 private:
  datafile::ChannelTable& channels_;
  int channel_;
  int number_;
};

// However the run ends, a refused close does not stop the closing: a file in front of the report
// and one behind it are refused, each is reported below the first report, and the report still
// gets its waiting bytes.
TEST(RunFrame, ClosingGoesOnPastEveryRefusedClose) {
  enum class End { failure, break_, normal };
  const struct {
    const char* name;
    End end;
    std::string first;  // what the output shows before the reports of the closes
  } cases[] = {
      {"failure", End::failure, report_pattern("File not found")},
      {"break", End::break_, "\\*Break\\*"},
      {"normal end", End::normal, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RedirectedRun run;
    // Channels 1 and 3 are taken before the body runs, which leaves channel 2 free between them
    // for the report.
    RefusedClose in_front(run.channels, 1, run::DEVICE_IO_ERROR);
    datafile::ColumnWriter writer(run.fs, run.channels);
    RefusedClose behind(run.channels, 3, run::DEVICE_IO_ERROR);
    const int code = run.frame.execute([&] {
      writer.create("ZK.TXT");
      writer.write_text("abc");
      // For a normal end neither condition holds and the body simply returns.
      if (c.end == End::failure) run::fail_run(run::FILE_NOT_FOUND, run::CallSite::current());
      if (c.end == End::break_) run::break_run();
    });
    // The same code in all three cases: a break or a normal end would give EXIT_NORMAL, but the
    // refused closes turn it into a failure.
    EXPECT_EQ(code, EXIT_FAILURE_REPORTED);
    EXPECT_TRUE(
        std::regex_match(run.out.log, std::regex(c.first + report_pattern("Device I/O error") +
                                                 report_pattern("Device I/O error"))))
        << ::testing::PrintToString(run.out.log);
    EXPECT_FALSE(in_front.is_open());
    EXPECT_FALSE(testing::holds(run.channels, writer));
    EXPECT_FALSE(behind.is_open());
    EXPECT_EQ(run.fs.files.at("C:\\ZK.TXT"), "abc");
    EXPECT_TRUE(run.channels.owners().empty());
    EXPECT_EQ(run.fs.open_count(), 0u);
  }
}

TEST(RunFrame, DiskFullInTheWriterIsReportedAndTheFileKeepsWhatTheDiskTook) {
  RedirectedRun run;
  // Room for 10 bytes against a text of three blocks, so the text cannot fit however the writer
  // divides it.
  run.fs.disk_room = 10;
  datafile::ColumnWriter writer(run.fs, run.channels);
  const int code = run.frame.execute([&] {
    writer.create("ZK.TXT");
    writer.write_text(std::string(3 * datafile::FILE_BLOCK_SIZE, 'x'));
  });
  EXPECT_EQ(code, EXIT_FAILURE_REPORTED);
  // The whole output must match, so the lack of room is reported once: closing the writer
  // afterwards adds no second report.
  EXPECT_TRUE(std::regex_match(run.out.log, std::regex(report_pattern("Disk full"))));
  EXPECT_EQ(run.fs.files.at("C:\\ZK.TXT"), std::string(10, 'x'));
}

TEST(RunFrame, BreakWritesBreakClosesFilesAndExitsWith0) {
  RedirectedRun run;
  datafile::ColumnWriter writer(run.fs, run.channels);
  const int code = run.frame.execute([&] {
    writer.create("ZK.TXT");
    writer.write_text("partial");
    run.console.print_text("working");
    run::break_run();
  });
  EXPECT_EQ(code, EXIT_NORMAL);
  // No line end stands before or behind "*Break*": it follows directly on whatever the output
  // showed last.
  EXPECT_EQ(run.out.log, "working*Break*");
  EXPECT_EQ(run.fs.files.at("C:\\ZK.TXT"), "partial");
  EXPECT_FALSE(testing::holds(run.channels, writer));
}

// A break is no failure, but a close refused while it ends the run is one: it is reported below
// "*Break*", the key wait follows, and the run ends with 255.
TEST(RunFrame, BreakWhoseCloseIsRefusedIsReportedAndExitsWith255) {
  RedirectedRun run("k", true);
  // Only the close of this file is refused, not its writes, so the text is still complete in the
  // file below.
  run.fs.close_faults["C:\\ZK.TXT"] = Refusal::other;
  datafile::ColumnWriter writer(run.fs, run.channels);
  const int code = run.frame.execute([&] {
    writer.create("ZK.TXT");
    writer.write_text("partial");
    run::break_run();
  });
  EXPECT_EQ(code, EXIT_FAILURE_REPORTED);
  EXPECT_TRUE(std::regex_match(run.out.log,
                               std::regex("\\*Break\\*" + report_pattern("Path/File access error") +
                                          "\r\nHit any key to return to system\r\n")))
      << ::testing::PrintToString(run.out.log);
  EXPECT_EQ(run.fs.files.at("C:\\ZK.TXT"), "partial");
  EXPECT_FALSE(testing::holds(run.channels, writer));
  // The key wait took the one key, which shows that it still comes after the report of the refused
  // close.
  EXPECT_EQ(run.in.consumed(), 1u);
}

TEST(RunFrame, CtrlCAtAPromptBreaksWhereTheOutputStands) {
  // Ctrl+C comes as byte 3 behind an unfinished answer. The six characters in front of it do not
  // appear in the output, while an answer finished with a carriage return does.
  RedirectedRun run("zk.csv\x03");
  EXPECT_EQ(run.frame.execute([&] { run.console.prompt_line("ENTER INPUT .CSV FILE NAME"); }),
            EXIT_NORMAL);
  EXPECT_EQ(run.out.log, "ENTER INPUT .CSV FILE NAME? *Break*");
}

TEST(RunFrame, KeyWaitWhenBothStreamsAreTheConsole) {
  RedirectedRun run("k", true);
  const int code =
      run.frame.execute([&] { run::fail_run(run::FILE_NOT_FOUND, run::CallSite::current()); });
  EXPECT_EQ(code, EXIT_FAILURE_REPORTED);
  EXPECT_TRUE(std::regex_match(run.out.log, std::regex(report_pattern("File not found") +
                                                       "\r\nHit any key to return to system\r\n")))
      << ::testing::PrintToString(run.out.log);
  EXPECT_EQ(run.in.consumed(), 1u);
}

TEST(RunFrame, KeyWaitAfterABreak) {
  RedirectedRun run("k", true);
  EXPECT_EQ(run.frame.execute([] { run::break_run(); }), EXIT_NORMAL);
  EXPECT_EQ(run.out.log, "*Break*\r\nHit any key to return to system\r\n");
  EXPECT_EQ(run.in.consumed(), 1u);
}

// A keyboard as the key wait meets it: keys typed ahead that are still waiting when the wait
// begins, and the key pressed once they are gone. It notes what it is asked, in order.
class TypedAheadKeys final : public platform::ByteInput {
 public:
  TypedAheadKeys(std::string waiting, char pressed)
      : waiting_(std::move(waiting)), pressed_(pressed) {}
  std::optional<unsigned char> read_byte() override {
    // The keys typed ahead come first, in their order. Once they are gone `pressed_` is given at
    // every read, so the input never ends and a wait cannot fail for lack of a key.
    const char key = waiting_.empty() ? pressed_ : waiting_.front();
    if (!waiting_.empty()) waiting_.erase(0, 1);
    log.push_back(std::string("key ") + key);
    return static_cast<unsigned char>(key);
  }
  void discard_waiting() override {
    waiting_.clear();
    log.push_back("discard");
  }
  std::vector<std::string> log;

 private:
  std::string waiting_;
  char pressed_;
};

// Keys typed while the run worked do not end the key wait: they are discarded, the wait takes a
// key pressed after it began, and whatever follows that key is discarded too.
TEST(RunFrame, KeyWaitDiscardsTheKeysTypedAheadAndTakesTheNextOne) {
  const struct {
    const char* name;
    bool failure;  // else a break, which discards the waiting keys before "*Break*" too
    // The calls expected, in order. Without the discard in front of the wait, the log would show
    // "key a" instead of "key k".
    std::vector<std::string> asked;
  } cases[] = {
      {"after a failure", true, {"discard", "key k", "discard"}},
      {"after a break", false, {"discard", "discard", "key k", "discard"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultFileSystem fs;
    datafile::ChannelTable channels;
    CapturedOutput out;
    TypedAheadKeys in("ab", 'k');
    console::StreamConsoleOutput output(out, console::StreamConsoleOutput::REDIRECTED_WIDTH);
    console::StreamKeyInput keys(in);
    console::Console console(output, keys);
    RunFrame frame(console, channels, true);
    frame.execute([&] {
      if (c.failure) run::fail_run(run::FILE_NOT_FOUND, run::CallSite::current());
      // Reached only for a break, since fail_run() leaves the body.
      run::break_run();
    });
    EXPECT_EQ(in.log, c.asked);
    // Only the end is compared, because the text in front differs between the two cases.
    EXPECT_TRUE(out.log.ends_with("\r\nHit any key to return to system\r\n"))
        << ::testing::PrintToString(out.log);
  }
}

TEST(RunFrame, NoKeyWaitWhenAStreamIsRedirected) {
  // A key is ready, so a wait begun by mistake would take it and show in consumed().
  RedirectedRun run("k", false);
  run.frame.execute([] { run::fail_run(run::FILE_NOT_FOUND, run::CallSite::current()); });
  EXPECT_EQ(run.out.log.find("Hit any key"), std::string::npos);
  EXPECT_EQ(run.in.consumed(), 0u);
}

// A standard output that a stop signal interrupts: the write of a text holding `at` ends the
// run as the signal says, as the output's check of a stop does.
class SignalledOutput final : public platform::ByteOutput {
 public:
  explicit SignalledOutput(std::string at) : at_(std::move(at)) {}
  bool write(std::string_view bytes) override {
    // Thrown before the text is added to the log, so the interrupted text counts as not written.
    // `at_` is sought within a single write, as plain text, which is why "*Break*" stands
    // unescaped in the cases below.
    if (bytes.find(at_) != std::string_view::npos) throw run::RunSignal(SIGTERM);
    log.append(bytes);
    return true;
  }
  std::string log;

 private:
  std::string at_;
};

// The signal falls at different points of the ending: the failure report comes before the files
// are closed, the key wait after any reports of the closing. Wherever it falls, the files must end
// up closed and complete.
TEST(RunFrame, StopSignalWhileARunIsEndedLeavesWithTheFilesClosed) {
  const struct {
    const char* name;
    bool failure;  // else a break
    const char* signalled_at;
  } cases[] = {
      {"the failure report", true, "File not found"},
      {"the key wait after a failure", true, "Hit any key"},
      {"*Break*", false, "*Break*"},
      {"the key wait after a break", false, "Hit any key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultFileSystem fs;
    datafile::ChannelTable channels;
    SignalledOutput out(c.signalled_at);
    ScriptedInput in("k");
    console::StreamConsoleOutput output(out, console::StreamConsoleOutput::REDIRECTED_WIDTH);
    console::StreamKeyInput keys(in);
    console::Console console(output, keys);
    RunFrame frame(console, channels, true);
    datafile::ColumnWriter writer(fs, channels);
    // Stays empty if execute() returns as usual, and the comparison with SIGTERM then fails.
    std::optional<int> signal_number;
    try {
      frame.execute([&] {
        writer.create("ZK.TXT");
        writer.write_text("partial");
        if (c.failure) run::fail_run(run::FILE_NOT_FOUND, run::CallSite::current());
        run::break_run();
      });
    } catch (const run::RunSignal& signal) {
      signal_number = signal.signal_number();
    }
    EXPECT_EQ(signal_number, SIGTERM);
    EXPECT_FALSE(testing::holds(channels, writer));
    EXPECT_EQ(fs.files.at("C:\\ZK.TXT"), "partial");
    EXPECT_EQ(fs.open_count(), 0u);
  }
}

}  // namespace
}  // namespace de103::conversion
