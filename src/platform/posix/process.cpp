/*
 * Copies the arguments behind the program's name and keeps two signals from ending the process.
 */
#include "platform/process.h"

#include <algorithm>
#include <csignal>

namespace de103::platform {

std::vector<std::string> command_arguments(int argc, char** argv) {
  // With argc 0 the start stays at argv, so the range is empty and not reversed.
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace de103::platform
