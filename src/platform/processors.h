#pragma once

namespace de103::platform {

// The processors this process may run on at once: those of its affinity, bounded by a CPU quota
// set for it where the host has one, rounded up; at least 1.
// On POSIX hosts the affinity is the calling thread's, and the quota that of the cgroup v2 the
// process is in or of any cgroup above it; on Windows the affinity is the process's, and the
// quota the hard cap on the CPU rate of the job the process is in.
unsigned usable_processors();

}  // namespace de103::platform
