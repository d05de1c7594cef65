#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "run/call_site.h"

namespace de103::datafile {

// Turns a name as typed into the full path "C:\DIR\NAME.EXT": the drive, the current directory
// when the name does not start at the root, letters upper-cased, "." and ".." resolved as text,
// each component held to a DOS name's base and extension (platform/dos_names.h), the whole to
// platform::MAX_PATH_LENGTH bytes. Fails with 52 for the empty name, 64 for a name the rules
// refuse, 68 for a drive that cannot be used.
std::string normalize_file_name(std::string_view name, platform::FileSystem& file_system,
                                const run::CallSite& where);

// The path under which `file_system` opens the file of a name that the reader or the writer is
// given: normalize_file_name's for a file system of DOS paths; for one of the host's own paths,
// the name as it is, which only has to be a path at all (52 for the empty name, 64 for one that
// holds a NUL byte).
std::string file_system_path(std::string_view name, platform::FileSystem& file_system,
                             const run::CallSite& where);

}  // namespace de103::datafile
