/*
 * Serves STANDARD_OUTPUT_PATH from the process's own descriptor 1 and hands other paths to the
 * inner file system.
 */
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
  // The handle is a duplicate, so closing it leaves descriptor 1 open.
  const int copy = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return {-1, errno == EBADF ? Refusal::access_denied : refusal_of_errno(errno)};
  copies_.insert(copy);
  return {copy, Refusal::none};
}

std::optional<FileId> StandardOutputFileSystem::identity(std::string_view path) {
  if (path != STANDARD_OUTPUT_PATH) return inner_.identity(path);
  struct stat status;
  // Asking fstat is not enough: hold_closed_standard_streams puts /dev/null on a closed descriptor
  // 1, which would then have an identity.
  if (output_closed_) return std::nullopt;
  if (::fstat(STDOUT_FILENO, &status) != 0) return std::nullopt;
  return FileId{status.st_dev, status.st_ino};
}

}  // namespace de103::platform
