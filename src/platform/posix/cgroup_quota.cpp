#include "platform/posix/cgroup_quota.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace de103::platform {
namespace {

// More than any of the files read here holds; a longer one is cut there.
constexpr std::size_t SMALL_FILE_BYTES = 64 << 10;

// A decimal number that is the whole of `text`; nothing for anything else (a sign, a space).
std::optional<std::uint64_t> whole_number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

}  // namespace

std::string unified_cgroup_path(std::string_view proc_self_cgroup) {
  constexpr std::string_view UNIFIED = "0::";
  while (!proc_self_cgroup.empty()) {
    const std::size_t end = std::min(proc_self_cgroup.find('\n'), proc_self_cgroup.size());
    const std::string_view line = proc_self_cgroup.substr(0, end);
    proc_self_cgroup.remove_prefix(std::min(end + 1, proc_self_cgroup.size()));
    if (!line.starts_with(UNIFIED)) continue;
    const std::filesystem::path path(line.substr(UNIFIED.size()));
    if (!path.is_absolute()) return {};
    for (const std::filesystem::path& component : path) {
      if (component == "..") return {};
    }
    return path.string();
  }
  return {};
}

std::optional<unsigned> quota_processors(std::string_view cpu_max) {
  if (cpu_max.ends_with('\n')) cpu_max.remove_suffix(1);
  const std::size_t space = cpu_max.find(' ');
  if (space == std::string_view::npos) return {};
  const std::optional<std::uint64_t> period = whole_number(cpu_max.substr(space + 1));
  if (!period || *period == 0) return {};
  const std::optional<std::uint64_t> quota = whole_number(cpu_max.substr(0, space));
  if (!quota) return {};
  const std::uint64_t processors = *quota / *period + (*quota % *period != 0 ? 1 : 0);
  return static_cast<unsigned>(
      std::clamp<std::uint64_t>(processors, 1, std::numeric_limits<unsigned>::max()));
}

std::optional<unsigned> cgroup_processors(const std::filesystem::path& root,
                                          std::string_view cgroup_path) {
  // The folders from the root down to the cgroup's own: each quota bounds all below it.
  std::vector<std::filesystem::path> folders{root};
  for (const std::filesystem::path& component :
       std::filesystem::path(cgroup_path).relative_path()) {
    if (!component.empty()) folders.push_back(folders.back() / component);
  }
  std::optional<unsigned> smallest;
  for (const std::filesystem::path& folder : folders) {
    const std::optional<unsigned> allowed = quota_processors(small_file_text(folder / "cpu.max"));
    if (allowed && (!smallest || *allowed < *smallest)) smallest = allowed;
  }
  return smallest;
}

std::string small_file_text(const std::filesystem::path& path) {
  // Plain reads: a stream's read of a folder throws, where a read(2) is refused with EISDIR.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  while (text.size() < SMALL_FILE_BYTES) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) text.clear();
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace de103::platform
