#include "platform/process.h"

#include <algorithm>
#include <csignal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace de103::platform {

std::vector<std::string> command_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

namespace {

// The allocations from which the heap's own allocator maps each by itself, and gives it back
// to the host as it is freed: the files' blocks, the passes' tables and the parts' rows. From
// the heap they would stay taken once freed (the heap gives back only its top), and a limit on
// the address space (ulimit -v) would then be met by the next pass, although the one before
// it has freed all it took.
constexpr int MAPPED_FROM_BYTES = 32 << 10;

}  // namespace

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#if defined(__GLIBC__)
  // Fixed, too: glibc would otherwise raise the bound to the size of each mapping freed.
  ::mallopt(M_MMAP_THRESHOLD, MAPPED_FROM_BYTES);
#endif
}

void give_back_free_memory() {
#if defined(__GLIBC__)
  // Frees of small allocations never cut the heap's top back, however much they free there.
  ::malloc_trim(0);
#endif
}

}  // namespace de103::platform
