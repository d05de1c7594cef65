#pragma once

#include <functional>

#include "console/console.h"
#include "datafile/channel_table.h"
#include "run/run_error.h"

namespace de103::conversion {

inline constexpr std::string_view REPORT_PROGRAM_NAME = "DE103";
inline constexpr int EXIT_NORMAL = 0;
inline constexpr int EXIT_FAILURE_REPORTED = 255;

// Closes every open channel as its owner's own close does, in channel order. A failure while
// closing goes to `failed`, and the closing goes on with the remaining channels; false when a
// close failed.
bool close_open_channels(datafile::ChannelTable& channels,
                         const std::function<void(const run::RunError&)>& failed);

// Frames a run: the one place where a failure or a break is caught. It ends the run as the
// run ended: the failure report or "*Break*", every open file closed as its own close does (a
// failure while closing reported below the first), the key wait when both standard streams are
// the console, and the exit code.
class RunFrame {
 public:
  RunFrame(console::Console& console, datafile::ChannelTable& channels, bool wait_for_key)
      : console_(console), channels_(channels), wait_for_key_(wait_for_key) {}

  int execute(const std::function<void()>& body);

  // The report line of a failure, without its line ends.
  static std::string report_line(const run::RunError& error);

 private:
  // Closes every open channel; false when a close failed (it has been reported).
  bool close_all();
  void report(const run::RunError& error);
  void wait_for_key();
  // Takes the function-key line off the screen if it is shown, and flushes the output.
  void finish_screen();

  console::Console& console_;
  datafile::ChannelTable& channels_;
  bool wait_for_key_;
};

}  // namespace de103::conversion
