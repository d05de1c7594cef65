#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace de103::platform {

// The CPU quota of a cgroup v2, as the files of its tree give it. The tree is read under `root`
// (/sys/fs/cgroup on the host), so that a test may give a tree of its own.

// The path of the process's cgroup v2 in the text of /proc/self/cgroup: the PATH of its line
// "0::PATH". Empty where there is no such line (cgroup v1 alone), and where the path is not
// absolute or climbs out of the tree with "..", as it does for a cgroup outside the namespace's.
std::string unified_cgroup_path(std::string_view proc_self_cgroup);

// The processors that the contents of a cpu.max allow: "QUOTA PERIOD", both in microseconds,
// allows ceil(QUOTA / PERIOD), at least 1. Nothing for "max PERIOD" (no quota) and for contents
// that are not these.
std::optional<unsigned> quota_processors(std::string_view cpu_max);

// The processors that the quotas of the cgroup `cgroup_path` and of every cgroup above it, up
// to `root` itself, allow: the smallest of them. Nothing when none has a quota, or its cpu.max
// cannot be read.
std::optional<unsigned> cgroup_processors(const std::filesystem::path& root,
                                          std::string_view cgroup_path);

// The whole contents of a small file of the host's (under /proc or /sys); empty where it cannot
// be read.
std::string small_file_text(const std::filesystem::path& path);

}  // namespace de103::platform
