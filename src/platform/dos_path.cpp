/*
 * Cuts a path into views of the caller's own characters, so the result is usable only as long as
 * that text lives.
 */
#include "platform/dos_path.h"

namespace de103::platform {

std::vector<std::string_view> dos_path_components(std::string_view dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':') dos_path.remove_prefix(2);
  std::vector<std::string_view> components;
  while (!dos_path.empty()) {
    const std::size_t end = dos_path.find_first_of("\\/");
    const std::string_view component = dos_path.substr(0, end);
    if (!component.empty()) components.push_back(component);
    // With no separator left, the whole rest goes and the loop ends.
    dos_path.remove_prefix(end == std::string_view::npos ? dos_path.size() : end + 1);
  }
  return components;
}

}  // namespace de103::platform
