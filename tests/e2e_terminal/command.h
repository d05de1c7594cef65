#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace de103::e2e_terminal {

struct CommandResult {
  bool started = false;  // false: the program could not be run at all
  int exit_code = -1;    // the exit code, or -(signal number)
  std::string out;
  std::string err;
};

// Runs `argv` (the program looked up on PATH) with standard input from `input_file` (or
// /dev/null), standard output and error read through pipes, in its own session so that it has
// no controlling terminal, in `working_dir` (or here), with TMUX and TMUX_PANE taken out of the
// environment. A program still running after `timeout` is killed.
CommandResult run_command(const std::vector<std::string>& argv,
                          const std::filesystem::path& working_dir = {},
                          const std::filesystem::path& input_file = {},
                          std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace de103::e2e_terminal
