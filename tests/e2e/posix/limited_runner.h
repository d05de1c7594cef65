#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/process_runner.h"

namespace de103::e2e {

// What the child is given besides its pipes: limits, another user, a standard output that
// nobody reads. It inherits no file but its three standard streams.
struct ChildLimits {
  // Put in front of the program, which becomes their last argument (setpriv and its options).
  std::vector<std::string> wrapper;
  // Given to the program behind its name.
  std::vector<std::string> arguments;
  std::optional<rlim_t> open_files;     // RLIMIT_NOFILE
  std::optional<rlim_t> file_size;      // RLIMIT_FSIZE, in bytes
  std::optional<rlim_t> address_space;  // RLIMIT_AS, in bytes
  std::optional<rlim_t> stack;          // RLIMIT_STACK, in bytes: also the threads' stacks
  // The reading end of the standard output pipe is closed before the child starts: every write
  // to the standard output meets a pipe without a reader.
  bool output_unread = false;
  // The writing end of the standard input pipe stays open behind the input until the child's
  // output ends: a redirected input with nothing more to give yet.
  bool input_stays_open = false;
  // Added to the environment the child inherits, each "NAME=VALUE".
  std::vector<std::string> environment;
  // Sent to the child once its standard output holds `signal_at_output` (0: none).
  int signal = 0;
  std::string signal_at_output;
  // Told the child's process id as soon as it is started, on the thread that runs it.
  std::function<void(pid_t)> started;
};

// As run_program, with the limits set in the child before the program starts.
RunResult run_limited(const std::string& program, const std::filesystem::path& working_dir,
                      std::string_view input, const ChildLimits& limits,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The options of setpriv that run a program as the user nobody, or none when this host cannot
// (no setpriv, or it fails to switch).
std::optional<std::vector<std::string>> as_user_nobody();

}  // namespace de103::e2e
