#include "platform/standard_input_file_system.h"

namespace de103::platform {

// The members that need no host's own: each opening of the standard input's file keeps its own
// position, and reads from there with the back end's read_at.
bool StandardInputFileSystem::owns(FileHandle handle) {
  const std::lock_guard lock(mutex_);
  return positions_.count(handle) > 0;
}

TransferResult StandardInputFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
  std::uint64_t position;
  {
    const std::lock_guard lock(mutex_);
    const auto found = positions_.find(handle);
    if (found == positions_.end()) return inner_.read(handle, buffer, size);
    position = found->second;
  }
  const TransferResult got = read_at(handle, position, buffer, size);
  const std::lock_guard lock(mutex_);
  positions_[handle] = position + got.count;
  return got;
}

}  // namespace de103::platform
