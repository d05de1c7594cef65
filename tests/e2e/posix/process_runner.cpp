#include "e2e/process_runner.h"

#include "e2e/posix/limited_runner.h"

namespace de103::e2e {

// A plain run is a limited run without limits.
RunResult run_program(const std::string& program, const std::filesystem::path& working_dir,
                      std::string_view input, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeout) {
  ChildLimits limits;
  limits.arguments = arguments;
  return run_limited(program, working_dir, input, limits, timeout);
}

}  // namespace de103::e2e
