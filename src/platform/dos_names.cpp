/*
 * Cuts DOS names apart at separators and the drive's colon; the results are views into the
 * caller's text, which must outlive them.
 */
#include "platform/dos_names.h"

namespace de103::platform {

std::string_view folder_of(std::string_view name) {
  const std::size_t separator = name.find_last_of(PATH_SEPARATORS);
  if (separator != std::string_view::npos) return name.substr(0, separator + 1);
  return has_drive(name) ? name.substr(0, DRIVE_LENGTH) : std::string_view();
}

std::vector<std::string_view> dos_path_components(std::string_view dos_path) {
  if (has_drive(dos_path)) dos_path.remove_prefix(DRIVE_LENGTH);
  std::vector<std::string_view> components;
  while (!dos_path.empty()) {
    const std::size_t end = dos_path.find_first_of(PATH_SEPARATORS);
    const std::string_view component = dos_path.substr(0, end);
    if (!component.empty()) components.push_back(component);
    // With no separator left, `end` is npos and end + 1 would wrap to 0, so the loop would never
    // finish.
    dos_path.remove_prefix(end == std::string_view::npos ? dos_path.size() : end + 1);
  }
  return components;
}

}  // namespace de103::platform
