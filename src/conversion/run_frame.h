#pragma once

#include <functional>

#include "console/console.h"
#include "datafile/channel_table.h"
#include "run/run_error.h"

namespace de103::conversion {

inline constexpr std::string_view REPORT_PROGRAM_NAME = "DE103";
inline constexpr int EXIT_NORMAL = 0;
inline constexpr int EXIT_FAILURE_REPORTED = 255;

// Frames a run, of the dialogue or of one file of the command line: the one place where a
// failure or a break is caught, a lack of memory that no operation turned into its own failure
// included ("Out of memory"). It ends the run as the run ended: the failure report or "*Break*",
// every open file closed as its own close does (a failure while closing reported below the
// first), the key wait when both standard streams are the console, and the exit code. A stop
// signal leaves it as the run::RunSignal, with every open file closed.
class RunFrame {
 public:
  // Tells how the run ended on `console`.
  RunFrame(console::Console& console, datafile::ChannelTable& channels, bool wait_for_key)
      : console_(&console), channels_(channels), wait_for_key_(wait_for_key) {}
  // A run without a console: each failure, a failure while closing included, goes to `tell`,
  // and a break ends the run without a word.
  RunFrame(datafile::ChannelTable& channels, std::function<void(const run::RunError&)> tell)
      : tell_(std::move(tell)), channels_(channels), wait_for_key_(false) {}

  int execute(const std::function<void()>& body);

  // The report line of a failure, without its line ends.
  static std::string report_line(const run::RunError& error);

 private:
  // Closes every open channel as its owner's own close does, in channel order; a failure while
  // closing is reported, and the closing goes on. False when a close failed.
  bool close_all();
  void report(const run::RunError& error);
  void wait_for_key();
  // Takes the function-key line off the screen if it is shown, and flushes the output.
  void finish_screen();

  console::Console* console_ = nullptr;  // null for a run without a console
  std::function<void(const run::RunError&)> tell_;
  datafile::ChannelTable& channels_;
  bool wait_for_key_;
};

}  // namespace de103::conversion
