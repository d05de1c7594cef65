#include "platform/processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/posix/cgroup_quota.h"

namespace de103::platform {
namespace {

// The size of set that the first query of the affinity takes, that of a cpu_set_t; the kernel
// refuses a set smaller than its own (EINVAL) on machines of more CPUs, and the set then doubles
// up to MOST_CPUS.
constexpr int FIRST_CPUS = CPU_SETSIZE;
constexpr int MOST_CPUS = 1 << 22;

// A set of CPUs of the size that CPU_ALLOC gives, freed by its owner.
class CpuSet {
 public:
  explicit CpuSet(int cpus) : set_(CPU_ALLOC(cpus)), bytes_(CPU_ALLOC_SIZE(cpus)) {}
  CpuSet(const CpuSet&) = delete;
  CpuSet& operator=(const CpuSet&) = delete;
  ~CpuSet() {
    if (set_ != nullptr) CPU_FREE(set_);
  }
  cpu_set_t* get() const { return set_; }
  std::size_t bytes() const { return bytes_; }

 private:
  cpu_set_t* set_;
  std::size_t bytes_;
};

// The CPUs of the calling thread's affinity; nothing when the host does not tell them.
std::optional<unsigned> affinity_processors() {
  for (int cpus = FIRST_CPUS; cpus <= MOST_CPUS; cpus *= 2) {
    const CpuSet set(cpus);
    if (set.get() == nullptr) return {};
    CPU_ZERO_S(set.bytes(), set.get());
    if (::sched_getaffinity(0, set.bytes(), set.get()) == 0) {
      const int count = CPU_COUNT_S(set.bytes(), set.get());
      if (count > 0) return static_cast<unsigned>(count);
      return {};
    }
    if (errno != EINVAL) return {};
  }
  return {};
}

unsigned online_processors() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace

unsigned usable_processors() {
  unsigned usable = affinity_processors().value_or(online_processors());
  const std::string cgroup = unified_cgroup_path(small_file_text("/proc/self/cgroup"));
  if (!cgroup.empty()) {
    if (const std::optional<unsigned> allowed = cgroup_processors("/sys/fs/cgroup", cgroup)) {
      usable = std::min(usable, *allowed);
    }
  }
  return std::max(usable, 1u);
}

}  // namespace de103::platform
