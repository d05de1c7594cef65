/*
 * Lets the standard output and error streams be opened for writing by path, and hands other paths
 * to the inner file system. stream_of decides which it is; open_write and identity then work on
 * the stream's own descriptor, and both turn away a closed stream.
 */
#include "platform/standard_output_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/errno_refusal.h"
#include "platform/standard_streams.h"

namespace de103::platform {

std::optional<int> StandardOutputFileSystem::stream_of(std::string_view path) {
  if (path == STANDARD_OUTPUT_PATH || path == "/dev/fd/1") return STANDARD_OUTPUT;
  if (path == "/dev/stderr" || path == "/dev/fd/2") return STANDARD_ERROR;
  return std::nullopt;
}

OpenResult StandardOutputFileSystem::open_write(std::string_view path) {
  const std::optional<int> stream = stream_of(path);
  if (!stream) return inner_.open_write(path);
  // A closed stream is no file to write.
  if (closed(*stream)) return {-1, Refusal::access_denied};
  // A duplicate, so that closing the handle leaves the stream itself open for the rest of the
  // program.
  const int copy = ::fcntl(*stream, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return {-1, errno == EBADF ? Refusal::access_denied : refusal_of_errno(errno)};
  copies_.insert(copy);
  return {copy, Refusal::none};
}

std::optional<FileId> StandardOutputFileSystem::identity(std::string_view path) {
  const std::optional<int> stream = stream_of(path);
  if (!stream) return inner_.identity(path);
  struct stat status;
  if (closed(*stream)) return std::nullopt;
  if (::fstat(*stream, &status) != 0) return std::nullopt;
  return FileId{status.st_dev, status.st_ino};
}

}  // namespace de103::platform
