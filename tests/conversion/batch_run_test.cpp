/*
 * Checks the conversion of files named on a command line: the names it derives, the reports it
 * writes, what it tells on the error stream and the exit code it ends with. The tests of whole
 * runs fill an in-memory FaultFileSystem, plan a fault where one is wanted, call run_batch
 * directly or through convert, and look at the files, messages and open files that remain.
 * Expected reports come from dialogue_of, which sends the same input through the interactive
 * program. Two forwarding file systems near the end step in when a report is created, to request a
 * stop or to throw.
 */
#include "conversion/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "console/stream_console.h"
#include "conversion/conversion_support.h"
#include "conversion/program_flow.h"
#include "platform/standard_output_file_system.h"
#include "platform/stop_signals.h"
#include "run/run_error.h"
#include "support/forwarding_file_system.h"

namespace de103::conversion {
namespace {

using de103::testing::FaultFileSystem;
using test_support::CapturedOutput;
using test_support::crlf_lines;
using test_support::fund_price_list;
using test_support::ScriptedKeys;

// Makes `fs` a file system of host paths in memory, holding `files`.
void hold_host_files(FaultFileSystem& fs, std::map<std::string, std::string> files) {
  // The style has to be set for names such as data/b.CSV to serve as keys as they stand.
  // dialogue_of leaves it alone, because the dialogue's files are kept under names like C:\ZK.CSV.
  fs.style = platform::PathStyle::host;
  fs.files = std::move(files);
}

// The exit code starts at -1, which is neither of the two codes the tests expect, 0 and 255, so a
// result that was never filled in cannot pass.
struct Batch {
  int exit_code = -1;
  std::string errors;
};

// Runs the batch with the default work sharing and input form and gathers its messages. If
// run_batch throws, the captured messages are lost with this frame, so the tests that expect a
// RunSignal call run_batch themselves with a CapturedOutput of their own.
Batch convert(FaultFileSystem& fs, const std::vector<std::string>& files,
              const std::optional<std::string>& report = std::nullopt,
              run::RunChecks* checks = nullptr) {
  CapturedOutput errors;
  Batch batch;
  batch.exit_code = run_batch(files, report, fs, errors, checks);
  batch.errors = errors.bytes;
  return batch;
}

// An extension starts at the last dot of the last path component, so data.v2/zk has none and
// prices.2008.csv loses just .csv. A dot that begins the component starts no extension: .hidden is
// kept whole and gets .TXT behind it. The same holds for the name "..", which becomes "...TXT". A
// dot at the very end counts as an empty extension and is replaced, so "zk." gives zk.TXT.
TEST(DefaultReportName, ReplacesTheLastExtensionOfTheLastComponent) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ZK.CSV", "ZK.TXT"},
      {"zk.csv", "zk.TXT"},
      {"ZK", "ZK.TXT"},
      {"FundPrices2008.csv", "FundPrices2008.TXT"},
      {"prices.2008.csv", "prices.2008.TXT"},
      {"ZK.TXT", "ZK.TXT"},
      {"zk.", "zk.TXT"},
      {"data.v2/zk", "data.v2/zk.TXT"},
      {"../downloads/Fund Prices.CSV", "../downloads/Fund Prices.TXT"},
      {".hidden", ".hidden.TXT"},
      {"data/.hidden.csv", "data/.hidden.TXT"},
      {"..", "...TXT"},
      {"", ".TXT"},
  };
  for (const auto& [file, report] : cases) {
    EXPECT_EQ(default_report_name(file), report) << file;
  }
}

// A name given by the option is used unchanged, with no .TXT added to out/report. Standard output
// is meant by exactly "-"; "./-" stays a path, which leaves a way to write to a file of that name.
TEST(CommandLineNames, ReadTheFileAsGivenAndWriteWhereTheOptionSays) {
  const FileNames beside = command_line_names("data/zk.csv", std::nullopt);
  EXPECT_EQ(beside.input_name, "data/zk.csv");
  EXPECT_EQ(beside.output_name, "data/zk.TXT");
  EXPECT_FALSE(beside.aliased);
  EXPECT_EQ(command_line_names("zk.csv", "out/report").output_name, "out/report");
  EXPECT_EQ(command_line_names("zk.csv", "-").output_name,
            platform::StandardOutputFileSystem::STANDARD_OUTPUT_PATH);
  EXPECT_EQ(command_line_names("zk.csv", "./-").output_name, "./-");
}

// --- The same conversion as the dialogue's -------------------------------------------------

// The report and the failure message (empty when none) of a dialogue that answers ZK.CSV.
std::pair<std::string, std::string> dialogue_of(const std::string& input) {
  // A file system of its own, in the default path style, keeps the dialogue's files apart from
  // those of the batch under test.
  FaultFileSystem fs;
  fs.files["C:\\ZK.CSV"] = input;
  CapturedOutput out;
  console::StreamConsoleOutput output(out, console::StreamConsoleOutput::REDIRECTED_WIDTH);
  ScriptedKeys keys{"ZK.CSV", ""};
  console::Console console(output, keys);
  run_program(console, fs, false, nullptr);
  std::string message;
  // The dialogue shows a failure as a screen line that ends in this phrase. The message is what
  // stands between the last CR LF before the phrase and the phrase itself, so "Input past end of
  // file in line No line number" yields "Input past end of file". Without the phrase the message
  // stays empty, which callers take as success.
  if (const std::size_t end = out.bytes.find(" in line No line number"); end != std::string::npos) {
    const std::size_t start = out.bytes.rfind("\r\n", end) + 2;
    message = out.bytes.substr(start, end - start);
  }
  const auto report = fs.files.find("C:\\ZK.TXT");
  return {report == fs.files.end() ? "<none>" : report->second, message};
}

// Holds the batch to the dialogue's result byte by byte. The expected report and message are not
// written out here; the test supplies just the line number, which the dialogue does not tell.
TEST(BatchRun, GivesTheDialoguesReportAndFailureForEveryInput) {
  // 45 records make a report longer than the other inputs do. Each name holds a comma inside its
  // quotes, so a reader that split there would shift every value behind it.
  std::string long_list = crlf_lines({"Long list", "Name,Price"});
  for (int i = 0; i < 45; ++i) long_list += "\"Fund, number " + std::to_string(i) + "\",1.0\r\n";
  // Each input, and where a failure is met, the line that the command line tells beside the
  // dialogue's message.
  const std::pair<std::string, std::string> inputs[] = {
      {fund_price_list(), ""},
      {long_list, ""},
      {crlf_lines({"Title", "A,B,C", "1,,3", ",,", "4,5,6"}), ""},
      {crlf_lines({"Title only"}), "line 1: "},             // pass 1 fails
      {crlf_lines({"Title", "A,B,C", "1,2"}), "line 3: "},  // pass 2 fails inside a record
      {"Title\nName,Price\n" + std::string(40000, 'x'), "line 3: "},  // a line too long
  };
  for (const auto& [input, line] : inputs) {
    SCOPED_TRACE(::testing::PrintToString(input.substr(0, 40)));
    const auto [report, message] = dialogue_of(input);
    // The batch gets a name with a directory, blanks and a lower-case extension, while the
    // dialogue reads ZK.CSV. The reports must be equal all the same, so the input's name must not
    // show up in them.
    FaultFileSystem fs;
    hold_host_files(fs, {{"Downloads/Fund Prices 2008.csv", input}});

    const Batch batch = convert(fs, {"Downloads/Fund Prices 2008.csv"});

    const auto written = fs.files.find("Downloads/Fund Prices 2008.TXT");
    // Also compared after a failure: where the dialogue leaves no report, the batch must leave
    // none, and where it leaves a partial one, the batch must leave the same bytes.
    EXPECT_EQ(written == fs.files.end() ? "<none>" : written->second, report);
    if (message.empty()) {
      EXPECT_EQ(batch.exit_code, 0);
      EXPECT_EQ(batch.errors, "");
    } else {
      // A hint may follow the failure's own line.
      EXPECT_EQ(batch.exit_code, 255);
      // Takes the first line with its line end. If there is no line end, find gives npos, adding 1
      // wraps it to 0 and the comparison fails against an empty string.
      EXPECT_EQ(batch.errors.substr(0, batch.errors.find('\n') + 1),
                "de103: Downloads/Fund Prices 2008.csv: " + line + message + "\n");
    }
    EXPECT_EQ(fs.open_count(), 0u);
  }
}

// --- The line of a failure of the reading ---------------------------------------------------

// A header row of `columns` names.
std::string header_of(int columns) {
  // The first name stands without a comma, so header_of(3) gives "a,a,a". A count below 1 also
  // gives one name.
  std::string header = "a";
  for (int column = 1; column < columns; ++column) header += ",a";
  return header;
}

// The number told is that of the line in the file as an editor would count it, not of the record.
// It must be the same whether one thread reads the input or several share it, since a thread that
// starts in the middle does not know by itself how many lines came before.
TEST(BatchRun, TellsThePhysicalLineOfTheInputWhereItsReadingFailed) {
  const InputForm csv{true, std::nullopt};
  const InputForm titled{false, "T"};
  const struct {
    const char* what;
    std::string input;
    InputForm form;
    const char* line;  // in front of the message
  } cases[] = {
      {"a record cut short", crlf_lines({"T", "A,B,C", "1,2,3", "4,5"}), {}, "line 4: "},
      {"a record cut short without a line end", "T\r\nA,B\r\n1,2\r\n3", {}, "line 4: "},
      {"blanks behind the last line end", "T\r\nA,B\r\n1,2\r\n   ", {}, "line 4: "},
      {"an empty file", "", {}, "line 1: "},
      {"a title alone", "T\r\n", {}, "line 1: "},
      {"an end-of-text byte inside a record",
       "T\r\nA,B\r\n1,2\r\n3\x1A,4\r\n5,6\r\n",
       {},
       "line 4: "},
      {"an end-of-text byte at a line start",
       "T\r\nA,B\r\n1\r\n\x1A"
       "2\r\n",
       {},
       "line 4: "},
      // Lines end at a lone CR and at an LF too, also inside quotes and where the reading
      // joins lines.
      {"lines that end in a lone CR", "T\rA,B\r1,2\r3", {}, "line 4: "},
      {"lines that end in LF only", "T\nA,B\n1,2\n3,4\n", {}, "line 4: "},
      {"a quoted value holding line ends", "T\r\nA,B\r\n\"x\ny\r\nz\",1\r\n2", {}, "line 6: "},
      {"a line too long", "T\nA,B\n1,2\n" + std::string(40000, 'x'), {}, "line 4: "},
      {"a field too long",
       crlf_lines({"T", "A,B", "1,2"}) + "3," + std::string(40000, 'x'),
       {},
       "line 4: "},
      {"a header of too many columns", crlf_lines({"T", header_of(16383), "1"}), {}, "line 2: "},
      // The file's own lines, whatever the title.
      {"a titled file cut short", crlf_lines({"A,B", "1,2", "3"}), titled, "line 3: "},
      {"a titled header of too many columns", crlf_lines({header_of(16383), "1"}), titled,
       "line 1: "},
      // Standard CSV: the line of the record, or of the value whose quote is not closed.
      {"a CSV header of too many columns",
       "\n\n" + header_of(16383) + "\n1\n",
       {true, "T"},
       "line 3: "},
      {"a CSV file without a record", "T\nA,B\n\n\n", csv, "line 4: "},
      {"a CSV file without a header", "T\n", csv, "line 1: "},
      {"a CSV record of too many values", "T\r\nA,B\r\n1,2\r\n3,4,5\r\n", csv, "line 4: "},
      {"a CSV title too long", std::string(40000, 't') + "\nA\n1\n", csv, "line 1: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Alone, and shared between threads in tiny parts.
    for (const WorkSharing& sharing : {WorkSharing{}, WorkSharing{4, 1, 97, 97}}) {
      // Each sharing starts from a fresh file system, so nothing that the first run wrote or left
      // open can influence the second.
      FaultFileSystem fs;
      hold_host_files(fs, {{"zk.csv", c.input}});
      fs.transfers_on_threads = true;
      CapturedOutput errors;
      EXPECT_EQ(run_batch({"zk.csv"}, std::nullopt, fs, errors, nullptr, sharing, c.form), 255);
      // Hints may follow, as several inputs here end their lines in LF only, so just the first
      // line is looked at.
      const std::string first = errors.bytes.substr(0, errors.bytes.find('\n') + 1);
      const std::string told = std::string("de103: zk.csv: ") + c.line;
      EXPECT_EQ(first.substr(0, told.size()), told)
          << first << "with " << sharing.threads << " threads";
      EXPECT_EQ(fs.open_count(), 0u);
    }
  }
}

// A line number is told for a fault in the input's contents. A device error on reading names the
// input without a line, and a full disk names the report without one.
TEST(BatchRun, TellsNoLineForAFailureOfTheHostOrOfTheReport) {
  FaultFileSystem fs;
  hold_host_files(fs, {{"zk.csv", crlf_lines({"T", "A,B", "1,2"})}});
  fs.read_fault = FaultFileSystem::ReadFault{"zk.csv", 2, 12, platform::Refusal::hardware};
  // The disk is short of room in both runs. The first still tells the read error; the fault is
  // then lifted so that the second gets as far as the full disk.
  fs.disk_room = 3;
  EXPECT_EQ(convert(fs, {"zk.csv"}).errors, "de103: zk.csv: Device I/O error\n");
  fs.read_fault.reset();
  EXPECT_EQ(convert(fs, {"zk.csv"}).errors, "de103: zk.TXT: Disk full\n");
}

// --- Several files, and where their reports go ---------------------------------------------

TEST(BatchRun, TriesEveryFileAndTellsEachFailureByItsName) {
  // Failing files stand before, between and behind the good ones, so a run that stopped at the
  // first failure would miss a.TXT or data/b.TXT. One failure is enough for exit code 255. The
  // messages keep the order of the arguments, and an empty name leaves nothing between its two
  // colons.
  FaultFileSystem fs;
  hold_host_files(fs, {{"a.csv", fund_price_list()},
                       {"data/b.CSV", fund_price_list()},
                       {"short.csv", crlf_lines({"Title"})}});

  const Batch batch = convert(fs, {"missing.csv", "a.csv", "short.csv", "data/b.CSV", ""});

  EXPECT_EQ(batch.exit_code, 255);
  EXPECT_EQ(batch.errors,
            "de103: missing.csv: File not found\n"
            "de103: short.csv: line 1: Input past end of file\n"
            "de103: : Bad file name or number\n");
  EXPECT_EQ(fs.files.at("a.TXT"), dialogue_of(fund_price_list()).first);
  EXPECT_EQ(fs.files.at("data/b.TXT"), fs.files.at("a.TXT"));
  // Both counts are 0 or 1 and cannot cancel out, so a sum of 0 proves that neither failed file
  // left a report.
  EXPECT_EQ(fs.files.count("missing.TXT") + fs.files.count("short.TXT"), 0u);
  EXPECT_EQ(fs.open_count(), 0u);
}

// Silence is part of success: the error stream must stay empty. The second file has no extension
// and gets .TXT appended.
TEST(BatchRun, EndsWithZeroAndSaysNothingWhenEveryFileConverts) {
  FaultFileSystem fs;
  hold_host_files(fs, {{"a.csv", fund_price_list()}, {"b", fund_price_list()}});
  const Batch batch = convert(fs, {"a.csv", "b"});
  EXPECT_EQ(batch.exit_code, 0);
  EXPECT_EQ(batch.errors, "");
  EXPECT_EQ(fs.files.count("a.TXT") + fs.files.count("b.TXT"), 2u);
}

TEST(BatchRun, WritesTheReportThatTheOptionNames) {
  FaultFileSystem fs;
  hold_host_files(fs, {{"zk.csv", fund_price_list()}});
  // ASSERT ends the test on a failed conversion, as the lookup with at() below would throw if the
  // report were missing.
  ASSERT_EQ(convert(fs, {"zk.csv"}, "reports/zk report").exit_code, 0);
  EXPECT_EQ(fs.files.at("reports/zk report"), dialogue_of(fund_price_list()).first);
  EXPECT_EQ(fs.files.count("zk.TXT"), 0u);
}

// --- The files that hold data --------------------------------------------------------------

TEST(BatchRun, RefusesAReportThatIsTheInputBeforeAnythingIsCut) {
  // The report can turn out to be the input in three ways: its default name equals the input's,
  // the option names the input, or another name leads to the same file. Comparing names does not
  // find the third, so the check has to identify the file itself, and it must come before the
  // report is opened for writing, which would empty the input.
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::optional<std::string> report;
    std::map<std::string, std::string> links;
    const char* refused;  // the report, as the message names it
  };
  const Case cases[] = {
      {"ItsOwnReportName", {"zk.TXT"}, std::nullopt, {}, "zk.TXT"},
      {"NamedByTheOption", {"data/zk.csv"}, "data/zk.csv", {}, "data/zk.csv"},
      {"ASecondNameOfTheInput", {"zk.csv"}, std::nullopt, {{"zk.TXT", "zk.csv"}}, "zk.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultFileSystem fs;
    hold_host_files(fs, {{c.files.front(), fund_price_list()}});
    // A link maps the second name to the file it leads to: zk.TXT here opens zk.csv.
    fs.links = c.links;

    const Batch batch = convert(fs, c.files, c.report);

    EXPECT_EQ(batch.exit_code, 255);
    EXPECT_EQ(batch.errors, "de103: " + std::string(c.refused) + ": File already open\n");
    // Comparing the whole map shows both that the input kept its bytes and that no other file
    // appeared. The log below would also show a cut that was made good afterwards.
    EXPECT_EQ(fs.files, (std::map<std::string, std::string>{{c.files.front(), fund_price_list()}}));
    EXPECT_EQ(std::count(fs.log.begin(), fs.log.end(), "truncate"), 0);
    EXPECT_EQ(fs.open_count(), 0u);
  }
}

// The input is read through before the report is created, so an input that ends too early must
// cost the user nothing. The first ends before its header; the second has a header of three names
// and a last record of two values.
TEST(BatchRun, LeavesAnExistingReportAloneWhenAMeasuringPassFails) {
  const std::string cut_inputs[] = {
      crlf_lines({"Title only"}),
      crlf_lines({"Title", "A,B,C", "1,2,3", "4,5"}),
  };
  for (const std::string& input : cut_inputs) {
    FaultFileSystem fs;
    hold_host_files(fs, {{"zk.csv", input}, {"zk.TXT", "an older report"}});
    EXPECT_EQ(convert(fs, {"zk.csv"}).exit_code, 255);
    EXPECT_EQ(fs.files.at("zk.TXT"), "an older report");
  }
}

// --- Which file failed ----------------------------------------------------------------------

TEST(BatchRun, NamesTheReportWhenTheReportIsWhatFailed) {
  using Refusal = platform::Refusal;
  // The fault is a function because each case changes a different part of a file system that does
  // not exist until the loop makes it.
  struct Case {
    const char* name;
    std::optional<std::string> report;
    std::function<void(FaultFileSystem&)> fault;
    const char* errors;
  };
  // The message must name the report and not the input, though the input was given on the command
  // line. The name is told in printable form: a NUL byte appears as \x00, and "-" as standard
  // output. "a\0b" needs its length of 3, since a string made from the bare literal would end at
  // the NUL.
  const Case cases[] = {
      {"CreateRefused", "out/zk.txt",
       [](FaultFileSystem& fs) { fs.create_faults["out/zk.txt"] = Refusal::path_not_found; },
       "de103: out/zk.txt: Path not found\n"},
      {"BesideTheInput", std::nullopt,
       [](FaultFileSystem& fs) { fs.create_faults["zk.TXT"] = Refusal::write_protected; },
       "de103: zk.TXT: Permission denied\n"},
      {"BadName", std::string("a\0b", 3), [](FaultFileSystem&) {},
       "de103: a\\x00b: Bad file name\n"},
      {"DiskFull", "zk report", [](FaultFileSystem& fs) { fs.disk_room = 100; },
       "de103: zk report: Disk full\n"},
      {"WriteRefused", "-",
       [](FaultFileSystem& fs) {
         fs.write_fault = FaultFileSystem::WriteFault{FaultFileSystem::EVERY_WRITE, Refusal::other};
       },
       "de103: standard output: Path/File access error\n"},
      {"CloseRefused", "-",
       [](FaultFileSystem& fs) {
         // Here the writes succeed and the closing is refused. The run must still fail, since
         // output that was accepted may prove lost at that point.
         fs.close_faults[std::string(platform::StandardOutputFileSystem::STANDARD_OUTPUT_PATH)] =
             Refusal::hardware;
       },
       "de103: standard output: Device I/O error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultFileSystem fs;
    hold_host_files(fs, {{"zk.csv", fund_price_list()}});
    c.fault(fs);
    const Batch batch = convert(fs, {"zk.csv"}, c.report);
    EXPECT_EQ(batch.exit_code, 255);
    EXPECT_EQ(batch.errors, c.errors);
    EXPECT_EQ(fs.open_count(), 0u);
  }
}

// A reader that goes away ends the whole run: run_batch throws a RunSignal instead of returning
// 255, tells nothing and does not open b.csv. With transfers on threads the refusal can arise away
// from the code that produced the bytes, and must still come out of run_batch as the same
// exception.
TEST(BatchRun, EndsByTheSignalOfAClosedPipeWithoutAMessageWhenNobodyReadsTheReport) {
  for (const bool on_threads : {false, true}) {
    SCOPED_TRACE(on_threads ? "written behind" : "written in place");
    FaultFileSystem fs;
    std::string long_list = crlf_lines({"Long list", "Name,Price"});
    // The 3000 records come to nearly 65,000 bytes of input, so the report is far longer than that
    // of the short price list.
    for (int i = 0; i < 3000; ++i) long_list += "Fund number " + std::to_string(i) + ",1.0\r\n";
    hold_host_files(fs, {{"a.csv", long_list}, {"b.csv", fund_price_list()}});
    fs.transfers_on_threads = on_threads;
    fs.write_fault =
        FaultFileSystem::WriteFault{FaultFileSystem::EVERY_WRITE, platform::Refusal::broken_pipe};
    CapturedOutput errors;

    // 0 is no signal's number, so a run that returns normally fails the comparison below.
    int signal_number = 0;
    try {
      run_batch({"a.csv", "b.csv"}, "-", fs, errors, nullptr);
    } catch (const run::RunSignal& stop) {
      signal_number = stop.signal_number();
    }

    EXPECT_EQ(signal_number, platform::StopSignals::closed_pipe_signal());
    EXPECT_EQ(errors.bytes, "");
    EXPECT_EQ(fs.open_count(), 0u);
    EXPECT_EQ(std::count(fs.log.begin(), fs.log.end(), "open_read b.csv"), 0);
  }
}

// --- Hints and warnings --------------------------------------------------------------------

TEST(BatchRun, GivesAHintBehindAFailureWhoseCauseTheInputShows) {
  // Hints follow the failure's line, one for each cause found, in a fixed order: line ends,
  // doubled quotes, byte-order mark. In the doubled-quote case two columns are expected; the name
  // splits in two and makes three values with its price, B,2 brings them to five, and the last
  // record lacks one. The final case shows that a plain short record gets no hint.
  const std::string bom = "\xEF\xBB\xBF";
  const std::pair<std::string, std::string> cases[] = {
      {"Title\nName,Price\nA,1\n",
       "de103: zk.csv: line 3: Input past end of file\n"
       "de103: hint: the lines end in LF only: give --csv, or end the lines with CR LF\n"},
      // From 32 KB on, the file read as one line is too long a line.
      {"Title\nName,Price\n" + std::string(40000, 'x') + "\n",
       "de103: zk.csv: line 3: Illegal function call\n"
       "de103: hint: the lines end in LF only: give --csv, or end the lines with CR LF\n"},
      // The value splits in two: the last record runs short.
      {crlf_lines({"Title", "Name,Price", "\"Fund \"\"A\"\"\",1", "B,2"}),
       "de103: zk.csv: line 4: Input past end of file\n"
       "de103: hint: a quoted value holds a doubled quote (\"\"): give --csv\n"},
      {bom + "Name,Price\n\"a\"\"b\",1\n",
       "de103: zk.csv: line 2: Input past end of file\n"
       "de103: hint: the lines end in LF only: give --csv, or end the lines with CR LF\n"
       "de103: hint: a quoted value holds a doubled quote (\"\"): give --csv\n"
       "de103: hint: a byte-order mark stands in front of the header: give --csv\n"},
      // Nothing shows why a prepared file ends inside a record.
      {crlf_lines({"Title", "A,B,C", "1,2"}), "de103: zk.csv: line 3: Input past end of file\n"},
  };
  for (const auto& [input, errors] : cases) {
    SCOPED_TRACE(::testing::PrintToString(input.substr(0, 40)));
    FaultFileSystem fs;
    hold_host_files(fs, {{"zk.csv", input}});
    const Batch batch = convert(fs, {"zk.csv"});
    EXPECT_EQ(batch.exit_code, 255);
    EXPECT_EQ(batch.errors, errors);
    EXPECT_EQ(fs.open_count(), 0u);
  }
}

// The input ends its lines in LF only and would get that hint if it ran short. The failure comes
// from the device, however, so advice about the contents would mislead.
TEST(BatchRun, GivesNoHintBehindAFailureOfAnotherKind) {
  const std::string lf_input = "Title\nName,Price\nA,1\n";
  FaultFileSystem fs;
  hold_host_files(fs, {{"zk.csv", lf_input}});
  fs.read_fault = FaultFileSystem::ReadFault{"zk.csv", 1, 0, platform::Refusal::hardware};
  EXPECT_EQ(convert(fs, {"zk.csv", "missing.csv"}).errors,
            "de103: zk.csv: Device I/O error\n"
            "de103: missing.csv: File not found\n");
}

// Here the conversion succeeds, so the warning changes neither the exit code nor the report, which
// still equals the dialogue's. The doubled-quote case shows why a warning is needed: the name
// splits in three and makes four values with its price, exactly two records of two columns, so no
// error reveals the misreading.
TEST(BatchRun, WarnsOfAConvertedFileThatIsLikelyNotReadAsMeant) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::pair<std::string, std::string> cases[] = {
      // The value splits in three, which the record's next line fills up: the report's
      // columns do not hold what the file means.
      {crlf_lines({"Title", "Name,Price", "\"W. H. \"\"Bud\"\" Barron\",1"}),
       "de103: warning: zk.csv: a quoted value holds a doubled quote (\"\"), read as the "
       "value's end without --csv: give --csv\n"},
      {crlf_lines({"Title", bom + "Name,Price", "A,1"}),
       "de103: warning: zk.csv: a byte-order mark stands in front of the header, read as part "
       "of its first name without --csv: give --csv\n"},
      // Empty quoted values are no doubled quotes.
      {crlf_lines({"Title", "Name,Price,Yield", "\"Fund, Inc\",\"\",\"\"", "B,1,2"}), ""},
  };
  for (const auto& [input, errors] : cases) {
    SCOPED_TRACE(::testing::PrintToString(input));
    FaultFileSystem fs;
    hold_host_files(fs, {{"zk.csv", input}});
    const Batch batch = convert(fs, {"zk.csv"});
    EXPECT_EQ(batch.exit_code, 0);
    EXPECT_EQ(batch.errors, errors);
    EXPECT_EQ(fs.files.at("zk.TXT"), dialogue_of(input).first);
    EXPECT_EQ(fs.open_count(), 0u);
  }
}

// Asks the run to stop, as a stop signal does, once the report is created: input and report
// are then both open.
class StopAtCreate final : public testing::ForwardingFileSystem {
 public:
  StopAtCreate(platform::FileSystem& inner, run::RunChecks& checks)
      : ForwardingFileSystem(inner), checks_(checks) {}
  platform::OpenResult open_write(std::string_view path) override {
    // This just leaves a request; the report is still opened below. The run has to notice the
    // request at a later check, with two files to close.
    checks_.request_signal(SIGTERM);
    return ForwardingFileSystem::open_write(path);
  }

 private:
  run::RunChecks& checks_;
};

// A stop leaves run_batch as a RunSignal, not as a failure of one file: no message, no attempt at
// b.csv, and both files of the first conversion closed on the way out.
TEST(BatchRun, ClosesTheOpenFilesOnAStopSignalAndTriesNoFurtherFile) {
  FaultFileSystem fs;
  hold_host_files(fs, {{"a.csv", fund_price_list()}, {"b.csv", fund_price_list()}});
  run::RunChecks checks;
  StopAtCreate stopping(fs, checks);
  CapturedOutput errors;

  int signal_number = 0;
  try {
    // The same RunChecks object goes to the run and to the wrapper; with another one, the request
    // made in open_write would never reach the run.
    run_batch({"a.csv", "b.csv"}, std::nullopt, stopping, errors, &checks);
  } catch (const run::RunSignal& stop) {
    signal_number = stop.signal_number();
  }

  EXPECT_EQ(signal_number, SIGTERM);
  EXPECT_EQ(fs.open_count(), 0u);
  EXPECT_EQ(errors.bytes, "");
  EXPECT_EQ(std::count(fs.log.begin(), fs.log.end(), "open_read b.csv"), 0);
  EXPECT_EQ(fs.files.at("a.csv"), fund_price_list());
}

// Runs out of memory where no operation of the run translates it: when the report of `file` is
// made, with its input open.
class OutOfMemoryAtCreate final : public testing::ForwardingFileSystem {
 public:
  OutOfMemoryAtCreate(platform::FileSystem& inner, std::string file)
      : ForwardingFileSystem(inner), file_(std::move(file)) {}
  platform::OpenResult open_write(std::string_view path) override {
    // Throws before the call is passed on, so the report is never created in the inner file
    // system. Other paths go through, which lets b.csv convert.
    if (path == file_) throw std::bad_alloc();
    return ForwardingFileSystem::open_write(path);
  }

 private:
  std::string file_;
};

// Unlike a stop signal, a lack of memory counts as the failure of one file: the message names the
// input a.csv although the exception arose at its report, the open input is closed, and the run
// goes on to b.csv. The exit code still tells the failure.
TEST(BatchRun, TellsALackOfMemoryAsOutOfMemoryAndTriesTheNextFile) {
  FaultFileSystem fs;
  hold_host_files(fs, {{"a.csv", fund_price_list()}, {"b.csv", fund_price_list()}});
  OutOfMemoryAtCreate lacking(fs, "a.TXT");
  CapturedOutput errors;

  const int exit_code = run_batch({"a.csv", "b.csv"}, std::nullopt, lacking, errors, nullptr);

  EXPECT_EQ(exit_code, 255);
  EXPECT_EQ(errors.bytes, "de103: a.csv: Out of memory\n");
  EXPECT_EQ(fs.open_count(), 0u);
  EXPECT_EQ(fs.files.count("a.TXT"), 0u);
  EXPECT_EQ(fs.files.at("b.TXT"), dialogue_of(fund_price_list()).first);
}

}  // namespace
}  // namespace de103::conversion
