/*
 * Builds a DOS path from a typed name by splitting it at separators into a list of components and
 * joining that list behind the drive. For a relative name the list starts with the drive's current
 * directory, so a ".." can climb out of it. Each typed part is appended, skipped or made to remove
 * the last entry, and is shaped before it is appended. The code behind a fail_run call relies on
 * that call not returning. Where the file system does not use DOS paths, none of this runs and the
 * name is copied.
 */
#include "datafile/file_name_rules.h"

#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_names.h"
#include "run/run_error.h"

namespace de103::datafile {
namespace {

using platform::EXTENSION_POINT;
using platform::is_path_separator;
using platform::PATH_SEPARATOR;

struct Component {
  char separator;  // the backslash or slash in front of it, as typed
  std::string text;
};

// Takes an unsigned char so that bytes from 128 up pass; as negative chars they would fall under
// the control-byte test.
bool refused_in_component(unsigned char c) {
  if (c < 32) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
    case '*':
    case '?':
      return true;
    default:
      return false;
  }
}

// A component as typed, held to the bytes of a DOS name's base and extension: a base byte past
// the limit starts the extension, bytes past the extension's limit are dropped.
std::string shape_component(std::string_view raw, const run::CallSite& where) {
  // Needs a non-empty `raw`, which add_component ensures; "." and ".." are also handled there, so
  // a point in front is refused here.
  if (raw.front() == EXTENSION_POINT) run::fail_run(run::BAD_FILE_NAME, where);
  // Checked over the whole component first, so that a refused byte fails even where shaping would
  // drop it.
  for (const char c : raw) {
    if (refused_in_component(static_cast<unsigned char>(c))) {
      run::fail_run(run::BAD_FILE_NAME, where);
    }
  }
  std::string shaped;
  bool in_extension = false;
  std::size_t base = 0;
  std::size_t extension = 0;
  for (const char typed : raw) {
    const char c = platform::ascii_upper(typed);
    if (c == EXTENSION_POINT) {
      if (in_extension) run::fail_run(run::BAD_FILE_NAME, where);
      in_extension = true;
      shaped += EXTENSION_POINT;
      continue;
    }
    if (!in_extension) {
      if (base < platform::NAME_BASE_LIMIT) {
        shaped += c;
        ++base;
        continue;
      }
      // The overflowing byte itself goes into the extension: with limits of 8 and 3,
      // "ABCDEFGHIJKL" gives "ABCDEFGH.IJK". A point typed after such an overflow counts as a
      // second one and fails.
      in_extension = true;
      shaped += EXTENSION_POINT;
    }
    if (extension < platform::NAME_EXTENSION_LIMIT) {
      shaped += c;
      ++extension;
    }
  }
  return shaped;
}

void add_component(std::vector<Component>& components, char separator, std::string_view raw,
                   const run::CallSite& where) {
  if (raw == ".") return;
  if (raw == "..") {
    // Climbing above the root fails rather than staying there.
    if (components.empty()) run::fail_run(run::BAD_FILE_NAME, where);
    components.pop_back();
    return;
  }
  // An empty part is kept, so a doubled or trailing separator survives: "\DIR\" ends as "C:\DIR\"
  // on drive C.
  components.push_back({separator, raw.empty() ? std::string() : shape_component(raw, where)});
}

}  // namespace

std::string normalize_file_name(std::string_view name, platform::FileSystem& file_system,
                                const run::CallSite& where) {
  if (name.empty()) run::fail_run(run::BAD_FILE_NAME_OR_NUMBER, where);

  char drive = file_system.current_drive();
  std::string_view rest = name;
  if (platform::has_drive(name)) {
    drive = platform::ascii_upper(name[0]);
    rest.remove_prefix(platform::DRIVE_LENGTH);
  }
  if (!file_system.drive_exists(drive)) run::fail_run(run::DEVICE_UNAVAILABLE, where);

  std::vector<Component> components;
  char separator = PATH_SEPARATOR;
  if (rest.empty() || !is_path_separator(rest.front())) {
    const std::optional<std::string> current = file_system.current_directory(drive);
    if (!current) run::fail_run(run::DEVICE_UNAVAILABLE, where);
    // The current directory is taken as the host gives it: its components are not reshaped.
    std::string_view directory = *current;
    while (!directory.empty()) {
      if (directory.front() == PATH_SEPARATOR) directory.remove_prefix(1);
      const std::size_t end = directory.find(PATH_SEPARATOR);
      const std::string_view part = directory.substr(0, end);
      if (!part.empty()) components.push_back({PATH_SEPARATOR, std::string(part)});
      directory.remove_prefix(end == std::string_view::npos ? directory.size() : end);
    }
  } else {
    separator = rest.front();
    rest.remove_prefix(1);
  }

  // Runs at least once, even with nothing left: a bare "C:" adds an empty component behind the
  // current directory.
  for (;;) {
    std::size_t end = 0;
    while (end < rest.size() && !is_path_separator(rest[end])) ++end;
    add_component(components, separator, rest.substr(0, end), where);
    if (end == rest.size()) break;
    separator = rest[end];
    rest.remove_prefix(end + 1);
  }

  // The braces make a string of these two characters; parentheses would select the
  // count-and-character constructor.
  std::string path{drive, platform::DRIVE_COLON};
  for (const Component& component : components) {
    path += component.separator;
    path += component.text;
  }
  // Reached when ".." removed everything, as in "\A\..", which gives the root.
  if (components.empty()) path += PATH_SEPARATOR;
  if (path.size() > platform::MAX_PATH_LENGTH) run::fail_run(run::BAD_FILE_NAME, where);
  return path;
}

std::string file_system_path(std::string_view name, platform::FileSystem& file_system,
                             const run::CallSite& where) {
  if (file_system.path_style() == platform::PathStyle::dos) {
    return normalize_file_name(name, file_system, where);
  }
  if (name.empty()) run::fail_run(run::BAD_FILE_NAME_OR_NUMBER, where);
  if (name.find('\0') != std::string_view::npos) run::fail_run(run::BAD_FILE_NAME, where);
  return std::string(name);
}

}  // namespace de103::datafile
