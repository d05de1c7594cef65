#include "platform/process.h"

#include <csignal>

namespace de103::platform {

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace de103::platform
