#pragma once

#include <string_view>
#include <vector>

namespace de103::platform {

// The components of a full DOS path "C:\DIR\NAME.EXT" behind its drive ("DIR", "NAME.EXT"), in
// order; backslashes and slashes both separate them, and empty ones are left out.
std::vector<std::string_view> dos_path_components(std::string_view dos_path);

}  // namespace de103::platform
