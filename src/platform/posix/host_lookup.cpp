/*
 * Finds the host path for a DOS path by walking its components down from the root, one directory
 * at a time. Each step first tries exact names with lstat, which needs no listing, and only then
 * reads the directory and lets an AliasChoice weigh its entries. The name found extends the path,
 * which is the directory of the next step.
 */
#include "platform/posix/host_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/dos_names.h"
#include "platform/short_names.h"

namespace de103::platform {
namespace {

std::string join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

Refusal directory_refusal(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return Refusal::access_denied;
    case EMFILE:
    case ENFILE:
      return Refusal::no_free_handle;
    case EIO:
      return Refusal::hardware;
    default:
      return Refusal::path_not_found;  // ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG
  }
}

struct Found {
  std::string name;  // empty when nothing matches
  Refusal refusal = Refusal::none;
};

// The entry of `directory` that `component` names; for an alias, the entry of `long_name` first
// when the alias matches it.
Found find_entry(const std::string& directory, std::string_view component,
                 std::string_view long_name) {
  // A long name is one component: nothing in it may lead elsewhere.
  if (long_name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    // A NUL counts as well as a slash: c_str() would end the path there, and lstat would look up a
    // shorter name.
    long_name = {};
  }
  AliasChoice choice(component, long_name);
  struct stat status;
  if (!choice.long_name().empty() &&
      ::lstat(join(directory, choice.long_name()).c_str(), &status) == 0) {
    return {std::string(choice.long_name())};
  }
  const bool exact = ::lstat(join(directory, component).c_str(), &status) == 0;
  // Only ENOENT lets the search go on, as an entry in another case or behind an alias may still
  // match.
  if (!exact && errno != ENOENT) return {"", directory_refusal(errno)};
  // With a long name still in play the listing is needed even now, since an entry matching it in
  // another case goes before the exact one.
  if (exact && choice.long_name().empty()) return {std::string(component)};

  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return {"", directory_refusal(errno)};
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") choice.consider(name);
  }
  ::closedir(listing);
  if (choice.by_long_name()) return {choice.by_long_name()->name};
  if (exact) return {std::string(component)};
  return {choice.chosen() ? choice.chosen()->name : std::string()};
}

}  // namespace

HostLocation locate(std::string_view dos_path, std::string_view long_name) {
  const std::vector<std::string_view> components = dos_path_components(dos_path);

  HostLocation location{"/", true};
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    const Found found =
        find_entry(location.host_path, components[i], last ? long_name : std::string_view());
    if (found.refusal != Refusal::none) return {"", false, found.refusal};
    if (found.name.empty()) {
      if (!last) return {"", false, Refusal::path_not_found};
      // With a host directory "docs" and no such file in it, C:\DOCS\NEW.TXT gives "/docs/NEW.TXT"
      // and exists false.
      return {join(location.host_path, components[i]), false};
    }
    location.host_path = join(location.host_path, found.name);
  }
  return location;
}

}  // namespace de103::platform
