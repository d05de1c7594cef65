#pragma once

#include <string>
#include <string_view>

namespace de103::platform {

// The path under which the system finds the entry of a normalised path "C:\DIR\NAME", for
// CreateFileW: the path in UTF-16 in the "\\?\" form ("\\?\C:\DIR\NAME"), which the system
// takes literally (no blanks or dots cut from a name's end, no other rewriting), so that the
// DOS rules alone decide which file a name reaches; the drives and the lookup without regard to
// case are the system's own. A path without its drive goes to the system as it is.
//
// A component of the form STEM~1.EXT that does not reach an entry through the short name that
// the volume keeps for it (a volume that keeps none, an alias that is another entry's long
// name, or an alias that the volume gave no entry) is looked up by the rule of
// platform/short_names.h in its folder's listing, the typed `long_name` first for the last
// component, and replaced by the entry's long name; where the rule finds nothing it stays as it
// is, for the open to tell what is missing.
std::wstring host_path_of(std::string_view dos_path, std::string_view long_name = {});

}  // namespace de103::platform
