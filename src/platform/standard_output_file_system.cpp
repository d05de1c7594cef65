#include "platform/standard_output_file_system.h"

#include "platform/standard_streams.h"

namespace de103::platform {

// What the standard output is on every host; opening it and its identity are the host's.

Refusal StandardOutputFileSystem::create_empty(std::string_view path) {
  if (!stream_of(path)) return inner_.create_empty(path);
  return Refusal::none;  // it is there already
}

bool StandardOutputFileSystem::closed(int stream) const {
  return stream == STANDARD_ERROR ? error_closed_ : output_closed_;
}

Refusal StandardOutputFileSystem::truncate(FileHandle handle) {
  if (copies_.count(handle) != 0) return Refusal::none;
  return inner_.truncate(handle);
}

Refusal StandardOutputFileSystem::close(FileHandle handle) {
  copies_.erase(handle);
  return inner_.close(handle);
}

}  // namespace de103::platform
