#include "platform/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace de103::platform {

std::vector<std::string> command_arguments(int argc, char** argv) {
  // With argc 0 the start stays at argv, so the range is empty and not reversed.
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

namespace {

// The allocations from which the heap's own allocator maps each by itself, and gives it back
// to the host as it is freed: the files' blocks, the passes' tables and the parts' rows. From
// the heap they would stay taken once freed (the heap gives back only its top), and a limit on
// the address space (ulimit -v) would then be met by the next pass, although the one before
// it has freed all it took.
constexpr int MAPPED_FROM_BYTES = 32 << 10;

// A block of the heap as large as the reserve that the C++ runtime takes before main (about
// 72 KiB with libstdc++), to throw its failures from when no memory is left: where this one is
// not to be had, that one was not either.
constexpr std::size_t FIRST_BLOCK_BYTES = 80 << 10;

}  // namespace

bool prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // Taken the way the reserve was, before the bound below.
  void* const first = std::malloc(FIRST_BLOCK_BYTES);
  if (first == nullptr) return false;
  std::free(first);
#if defined(__GLIBC__)
  // Fixed, too: glibc would otherwise raise the bound to the size of each mapping freed.
  ::mallopt(M_MMAP_THRESHOLD, MAPPED_FROM_BYTES);
#endif
  return true;
}

std::optional<std::uint64_t> address_space_left() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  // The first number of /proc/self/statm is the size of the address space taken, in pages. Read
  // without the heap, which may be short itself.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[64];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  std::uint64_t pages = 0;
  ssize_t i = 0;
  for (; i < got && text[i] >= '0' && text[i] <= '9'; ++i) {
    pages = pages * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::uint64_t taken = pages * static_cast<std::uint64_t>(page > 0 ? page : 4096);
  const auto allowed = static_cast<std::uint64_t>(limit.rlim_cur);
  return allowed > taken ? allowed - taken : 0;
}

void give_back_free_memory() {
#if defined(__GLIBC__)
  // Frees of small allocations never cut the heap's top back, however much they free there.
  ::malloc_trim(0);
#endif
}

}  // namespace de103::platform
