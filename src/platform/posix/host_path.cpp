#include "platform/posix/host_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace de103::platform {
namespace {

// The folder in which the last component of `path` stands.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

HostLocation locate_as_given(std::string_view host_path) {
  HostLocation location{std::string(host_path)};
  struct stat status;
  if (::stat(location.host_path.c_str(), &status) == 0) {
    location.exists = true;
    return location;
  }
  switch (errno) {
    case ENOENT:
      // Nothing of that name, or no folder for it to stand in.
      if (::stat(folder_of(location.host_path).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        location.refusal = Refusal::path_not_found;
      }
      return location;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      location.refusal = Refusal::path_not_found;
      return location;
    default:
      location.exists = true;  // for the open to meet the same refusal and name it
      return location;
  }
}

}  // namespace de103::platform
