#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace de103::e2e {

// What one run of a program left behind.
struct RunResult {
  std::string out;     // everything written to standard output
  std::string err;     // everything written to standard error
  int exit_code = -1;  // the exit code, or -(signal number) when a signal ended the child
  bool timed_out = false;
};

// Runs `program` with `arguments` without a terminal or console of its own (POSIX: in its own
// session; Windows: detached from the console), in `working_dir`, with standard input fed from
// `input` through a pipe and then closed, and standard output and standard error read through
// pipes. A child still running after `timeout` is killed (with its process group) and the result
// says so; the call never blocks longer than that.
RunResult run_program(const std::string& program, const std::filesystem::path& working_dir,
                      std::string_view input, const std::vector<std::string>& arguments = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace de103::e2e
