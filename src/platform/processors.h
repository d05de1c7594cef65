#pragma once

#include <cstddef>

namespace de103::platform {

// The bytes of one line of a processor's cache, the unit in which the processors' caches hand
// memory to each other (64 on the x86 and ARM processors this program is built for). Memory
// that two threads write in turn must lie in lines of its own: in one line, each write of one
// thread would take the line from the other's cache.
inline constexpr std::size_t CACHE_LINE_BYTES = 64;

// The processors this process may run on at once: those of its affinity, bounded by a CPU quota
// set for it where the host has one, rounded up; at least 1.
// On POSIX hosts the affinity is the calling thread's, and the quota that of the cgroup v2 the
// process is in or of any cgroup above it; on Windows the affinity is the process's, and the
// quota the hard cap on the CPU rate of the job the process is in.
unsigned usable_processors();

}  // namespace de103::platform
