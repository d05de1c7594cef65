#pragma once

#include <string_view>

#include "platform/posix/host_lookup.h"

namespace de103::platform {

// Where a host path given as it is (relative to the working directory unless it begins with
// "/") lands: the path itself, whether it names an entry, and path_not_found when the folder it
// would stand in is missing or is no folder, as locate tells for a DOS path. A refusal that only
// the open can name (a folder that may not be searched, say) is left for the open to meet.
HostLocation locate_as_given(std::string_view host_path);

}  // namespace de103::platform
