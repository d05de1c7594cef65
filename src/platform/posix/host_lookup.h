#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace de103::platform {

// Where a normalised path "C:\DIR\NAME" lands in the host tree, drive C: being the host root.
//
// Each component is looked up in its host directory: an entry of exactly that name wins;
// otherwise the first entry, in byte order, whose upper-cased name equals the component;
// otherwise, for a component of the form STEM~1.EXT, the first entry in byte order that the
// alias matches (platform/short_names.h).
//
// When the last component is such an alias and `long_name` (the long name the user typed for
// it) is given, the entry of that long name (exactly, or else the first in byte order whose
// upper-cased name equals it) comes before all of these, if the alias matches it.
struct HostLocation {
  // Host path of the entry found; when the last component finds nothing, the path it would be
  // created under (its directory's host path plus the component as written).
  std::string host_path;
  bool exists = false;
  // path_not_found when a directory on the way is missing or not a directory.
  Refusal refusal = Refusal::none;
};

HostLocation locate(std::string_view dos_path, std::string_view long_name = {});

}  // namespace de103::platform
