#include "platform/standard_output_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/errno_refusal.h"

namespace de103::platform {

OpenResult StandardOutputFileSystem::open_write(std::string_view path) {
  if (path != STANDARD_OUTPUT_PATH) return inner_.open_write(path);
  // A closed standard output is no file to write.
  if (output_closed_) return {-1, Refusal::access_denied};
  const int copy = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return {-1, errno == EBADF ? Refusal::access_denied : refusal_of_errno(errno)};
  copies_.insert(copy);
  return {copy, Refusal::none};
}

Refusal StandardOutputFileSystem::create_empty(std::string_view path) {
  if (path != STANDARD_OUTPUT_PATH) return inner_.create_empty(path);
  return Refusal::none;  // it is there already
}

Refusal StandardOutputFileSystem::truncate(FileHandle handle) {
  if (copies_.count(handle) != 0) return Refusal::none;
  return inner_.truncate(handle);
}

Refusal StandardOutputFileSystem::close(FileHandle handle) {
  copies_.erase(handle);
  return inner_.close(handle);
}

std::optional<FileId> StandardOutputFileSystem::identity(std::string_view path) {
  if (path != STANDARD_OUTPUT_PATH) return inner_.identity(path);
  struct stat status;
  if (output_closed_) return std::nullopt;
  if (::fstat(STDOUT_FILENO, &status) != 0) return std::nullopt;
  return FileId{status.st_dev, status.st_ino};
}

}  // namespace de103::platform
