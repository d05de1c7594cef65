#include "platform/standard_output_file_system.h"

#include <windows.h>

#include "platform/standard_streams.h"
#include "platform/win32/handles.h"

namespace de103::platform {

OpenResult StandardOutputFileSystem::open_write(std::string_view path) {
  if (path != STANDARD_OUTPUT_PATH) return inner_.open_write(path);
  // A closed standard output is no file to write.
  if (output_closed_) return {-1, Refusal::access_denied};
  // A duplicate, so that closing the returned handle leaves the process's own standard output
  // open.
  HANDLE copy = nullptr;
  const HANDLE output = standard_handle(STANDARD_OUTPUT);
  if (!valid_handle(output) ||
      !::DuplicateHandle(::GetCurrentProcess(), output, ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    return {-1, Refusal::access_denied};
  }
  const FileHandle handle = file_handle_of(copy);
  copies_.insert(handle);
  return {handle, Refusal::none};
}

std::optional<FileId> StandardOutputFileSystem::identity(std::string_view path) {
  if (path != STANDARD_OUTPUT_PATH) return inner_.identity(path);
  if (output_closed_) return std::nullopt;
  return file_id_of(standard_handle(STANDARD_OUTPUT));
}

// Only the standard output: /dev/... are no names of the standard streams on Windows.
std::optional<int> StandardOutputFileSystem::stream_of(std::string_view path) {
  if (path == STANDARD_OUTPUT_PATH) return STANDARD_OUTPUT;
  return std::nullopt;
}

}  // namespace de103::platform
