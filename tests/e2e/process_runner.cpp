#include "e2e/process_runner.h"

#include "e2e/limited_runner.h"

namespace de103::e2e {

// A plain run is a limited run without limits.
RunResult run_program(const std::string& program, const std::filesystem::path& working_dir,
                      std::string_view input, std::chrono::milliseconds timeout) {
  return run_limited(program, working_dir, input, ChildLimits{}, timeout);
}

}  // namespace de103::e2e
