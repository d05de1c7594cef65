#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "console/byte_stream_fakes.h"
#include "console/console.h"
#include "console/stream_console.h"
#include "conversion/program_flow.h"
#include "support/expected_failures.h"
#include "support/fault_file_system.h"

namespace de103::faults {

inline constexpr const char* INPUT_PATH = "C:\\ZK.CSV";
inline constexpr const char* REPORT_PATH = "C:\\ZK.TXT";
inline constexpr std::string_view OLD_REPORT = "an older report\r\n";

// What the redirected standard output holds after the answer "ZK.CSV" to the first prompt.
inline constexpr std::string_view ANSWERED = "ENTER INPUT .CSV FILE NAME? ZK.CSV\r\n";

using testing::refusal_name;
using testing::RefusedStep;

// The message of the failure with which the host's `refusal` of `step` ends the run.
inline std::string_view message_of(RefusedStep step, platform::Refusal refusal) {
  return testing::expected_failure(step, refusal).message;
}

// One whole run of the program in memory, both standard streams redirected: the answers are
// typed from `typed`, the files live in `fs`, where the faults are set before run().
struct FaultRun {
  FaultRun() { fs.transfers_on_threads = testing::FaultFileSystem::threads_from_environment(); }

  testing::FaultFileSystem fs;
  std::string typed = "ZK.CSV\r\r";
  std::string out;
  int exit_code = -1;

  int run() {
    testing::ScriptedInput in(typed);
    testing::CapturedOutput captured;
    console::StreamConsoleOutput output(captured, console::StreamConsoleOutput::REDIRECTED_WIDTH);
    console::StreamKeyInput keys(in);
    console::Console console(output, keys);
    exit_code = conversion::run_program(console, fs, false, nullptr, sharing());
    out = captured.log;
    return exit_code;
  }

  // With the transfers on threads, the passes share their reading too, in stretches of a few
  // bytes, so that every fault meets the shared reading as well.
  conversion::WorkSharing sharing() const {
    if (!fs.transfers_on_threads) return {};
    return {conversion::WorkSharing::MAX_THREADS, 1, 7, 7};
  }

  // The report file, or "<none>" when there is none.
  std::string report() const {
    const auto file = fs.files.find(REPORT_PATH);
    return file == fs.files.end() ? "<none>" : file->second;
  }
};

// Whether `out` is the banner, `dialogue`, and then exactly one failure report per message, in
// that order: CR LF, the message, the location with its place XXXX:XXXX, CR LF.
inline ::testing::AssertionResult ends_with_reports(
    const std::string& out, std::string_view dialogue,
    std::initializer_list<std::string_view> messages) {
  const std::size_t prompt = out.find("ENTER INPUT .CSV FILE NAME? ");
  if (prompt == std::string::npos || out.compare(prompt, dialogue.size(), dialogue) != 0) {
    return ::testing::AssertionFailure()
           << "the dialogue " << ::testing::PrintToString(std::string(dialogue)) << " is not in "
           << ::testing::PrintToString(out);
  }
  const std::string banner = out.substr(0, prompt);
  if (banner.find(" in line ") != std::string::npos) {
    return ::testing::AssertionFailure() << "a report stands in front of the first prompt";
  }
  std::string pattern;
  for (const std::string_view message : messages) {
    pattern += "\r\n" + std::string(message) +
               " in line No line number in module DE103    at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";
  }
  const std::string rest = out.substr(prompt + dialogue.size());
  if (!std::regex_match(rest, std::regex(pattern))) {
    return ::testing::AssertionFailure()
           << "after the dialogue expected the reports of " << messages.size() << " failure(s) "
           << ::testing::PrintToString(std::vector<std::string>(messages.begin(), messages.end()))
           << ", found " << ::testing::PrintToString(rest);
  }
  return ::testing::AssertionSuccess();
}

// An input of `records` records whose fields all have the same widths, so that the report of
// its first k records has the layout of the whole; its report runs over several blocks.
struct EvenInput {
  static constexpr std::string_view TITLE_AND_HEADER =
      "Prices, even widths\r\nName,Ticker,Price\r\n";
  static constexpr std::size_t RECORD_SIZE = 33;  // "Fund number 00000,T00000,000.00" CR LF

  static std::string of(int records) {
    std::string text(TITLE_AND_HEADER);
    char record[RECORD_SIZE + 1];
    for (int i = 0; i < records; ++i) {
      std::snprintf(record, sizeof record, "Fund number %05d,T%05d,%03d.%02d\r\n", i, i, i % 1000,
                    i % 100);
      text.append(record, RECORD_SIZE);
    }
    return text;
  }
  // Where record k (from 0) begins in the file.
  static std::size_t offset_of(int k) { return TITLE_AND_HEADER.size() + k * RECORD_SIZE; }
};

// The report that a run without faults makes of `input`.
inline std::string clean_report(const std::string& input) {
  FaultRun run;
  run.fs.files[INPUT_PATH] = input;
  run.run();
  EXPECT_EQ(run.exit_code, 0) << run.out;
  return run.report();
}

}  // namespace de103::faults
