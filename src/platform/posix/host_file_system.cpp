/*
 * Carries out file operations with POSIX calls on plain descriptors. A path is first turned into a
 * HostLocation, by DOS lookup or as given, and the location's refusal and existence are settled
 * before its host path is used. Opening for reading and for writing share one helper, which admits
 * regular files only and takes a flock lock that goes when the descriptor is closed. Transfers
 * then work on the descriptor alone, and failed calls come back as a Refusal made from errno.
 */
#include "platform/host_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>
#include <vector>

#include "platform/posix/errno_refusal.h"
#include "platform/posix/host_lookup.h"
#include "platform/posix/host_path.h"

namespace de103::platform {
namespace {

// Opens the regular file at `location`, never anything else: the type is checked before the
// open (which does not block, so that a FIFO cannot hang the run) and again on the descriptor.
OpenResult open_regular(const HostLocation& location, int access, int lock) {
  if (location.refusal != Refusal::none) return {-1, location.refusal};
  if (!location.exists) return {-1, Refusal::file_not_found};

  struct stat status;
  if (::stat(location.host_path.c_str(), &status) != 0) return {-1, refusal_of_errno(errno)};
  if (!S_ISREG(status.st_mode)) return {-1, Refusal::access_denied};

  const int fd = ::open(location.host_path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {-1, refusal_of_errno(errno)};
  Refusal refusal = Refusal::none;
  // The name may have come to mean another file between stat and open, so the descriptor has the
  // last word.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    refusal = Refusal::access_denied;
  } else if (::flock(fd, lock | LOCK_NB) != 0) {
    refusal = errno == EWOULDBLOCK ? Refusal::sharing_violation : refusal_of_errno(errno);
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    refusal = refusal_of_errno(errno);
  }
  // Closing also drops a lock already taken; errno was translated before this, so close cannot
  // disturb the answer.
  if (refusal != Refusal::none) {
    ::close(fd);
    return {-1, refusal};
  }
  return {fd, Refusal::none};
}

}  // namespace

// A descriptor has its own position for plain reads, which pread leaves alone: nothing to keep.
struct HostFileSystem::OpenFiles {};

HostFileSystem::HostFileSystem(PathStyle style) : style_(style) {}

HostFileSystem::~HostFileSystem() = default;

char HostFileSystem::current_drive() { return 'C'; }

bool HostFileSystem::drive_exists(char letter) { return letter == 'C'; }

std::optional<std::string> HostFileSystem::current_directory(char drive) {
  if (drive != 'C') return std::nullopt;
  std::vector<char> buffer(PATH_MAX);
  // ERANGE means only that the buffer is too small, so it doubles until the path fits; another
  // error ends the search.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  std::string directory = buffer.data();
  for (char& c : directory) {
    if (c == '/') c = '\\';
  }
  return directory;
}

namespace {

// Where a path of the file system's style lands on the host.
HostLocation locate_path(PathStyle style, std::string_view path, std::string_view long_name = {}) {
  return style == PathStyle::host ? locate_as_given(path) : locate(path, long_name);
}

}  // namespace

OpenResult HostFileSystem::open_read(std::string_view path) {
  return open_read_alias(path, {});
}

OpenResult HostFileSystem::open_read_alias(std::string_view path, std::string_view long_name) {
  const OpenResult opened = open_regular(locate_path(style_, path, long_name), O_RDONLY, LOCK_SH);
  // The advice only helps the kernel read ahead, so its result is ignored: a refusal costs speed,
  // not correctness.
  if (opened.refusal == Refusal::none) {
    ::posix_fadvise(opened.handle, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  return opened;
}

// Neither O_CREAT nor O_TRUNC is passed: a file locked by another holder is refused with its
// contents intact, and cutting it is left to truncate().
OpenResult HostFileSystem::open_write(std::string_view path) {
  return open_regular(locate_path(style_, path), O_WRONLY, LOCK_EX);
}

// A name already taken, whether the lookup finds it or O_EXCL reports EEXIST because another
// process came first, counts as success and is left as it is. No descriptor or lock is kept, so
// writing needs open_write afterwards.
Refusal HostFileSystem::create_empty(std::string_view path) {
  const HostLocation location = locate_path(style_, path);
  if (location.refusal != Refusal::none) return location.refusal;
  if (location.exists) return Refusal::none;
  const int fd = ::open(location.host_path.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? Refusal::none : refusal_of_errno(errno);
  return ::close(fd) == 0 ? Refusal::none : refusal_of_errno(errno);
}

TransferResult HostFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
  const ssize_t got = ::read(handle, buffer, size);
  if (got >= 0) return {static_cast<std::size_t>(got), Refusal::none};
  return {0, errno == EINTR ? Refusal::interrupted : refusal_of_errno(errno)};
}

TransferResult HostFileSystem::read_at(FileHandle handle, std::uint64_t offset, char* buffer,
                                        std::size_t size) {
  // Such an offset would turn negative in the cast to off_t and pread would reject it; no file
  // reaches that far, so it reads as the end of the file.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return {0, Refusal::none};
  }
  const ssize_t got = ::pread(handle, buffer, size, static_cast<off_t>(offset));
  if (got >= 0) return {static_cast<std::size_t>(got), Refusal::none};
  return {0, errno == EINTR ? Refusal::interrupted : refusal_of_errno(errno)};
}

std::optional<std::uint64_t> HostFileSystem::size_of(FileHandle handle) {
  struct stat status;
  if (::fstat(handle, &status) != 0 || status.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

TransferResult HostFileSystem::write(FileHandle handle, const char* data, std::size_t size) {
  // A write the kernel takes only in part is carried on; only one that makes no progress
  // means the disk is full.
  std::size_t done = 0;
  // If the kernel takes 4 of 10 bytes, the next call offers the 6 from data + 4; a signal then
  // gives {4, interrupted}, and the caller resumes from byte 4.
  while (done < size) {
    const ssize_t put = ::write(handle, data + done, size - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put == 0) {
      return {done, Refusal::disk_full};
    } else {
      return {done, errno == EINTR ? Refusal::interrupted : refusal_of_errno(errno)};
    }
  }
  return {done, Refusal::none};
}

Refusal HostFileSystem::truncate(FileHandle handle) {
  // ftruncate leaves the position alone: after 100 written bytes the next write would start at
  // 100, behind a gap of zeros, were it not for the lseek.
  if (::ftruncate(handle, 0) != 0 || ::lseek(handle, 0, SEEK_SET) != 0) {
    return refusal_of_errno(errno);
  }
  return Refusal::none;
}

Refusal HostFileSystem::close(FileHandle handle) {
  // After EINTR Linux has already released the descriptor; a second close could hit a file another
  // thread has just opened under the same number.
  if (::close(handle) != 0 && errno != EINTR) return refusal_of_errno(errno);
  return Refusal::none;
}

std::optional<FileId> HostFileSystem::identity(std::string_view path) {
  const HostLocation location = locate_path(style_, path);
  struct stat status;
  if (location.refusal != Refusal::none || !location.exists ||
      ::stat(location.host_path.c_str(), &status) != 0) {
    return std::nullopt;
  }
  // stat follows symbolic links, so a link and its target give the same identity.
  return FileId{status.st_dev, status.st_ino};
}

bool HostFileSystem::dangling_link(std::string_view path) {
  const HostLocation location = locate_path(style_, path);
  if (location.refusal != Refusal::none || location.exists) return false;
  struct stat status;
  // lstat looks at the link itself, where stat would follow it and fail for want of a target.
  return ::lstat(location.host_path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Asks the descriptor rather than a name, so the answer holds even after the file is renamed or
// removed.
std::optional<FileId> HostFileSystem::identity(FileHandle handle) {
  struct stat status;
  if (::fstat(handle, &status) != 0) return std::nullopt;
  return FileId{status.st_dev, status.st_ino};
}

}  // namespace de103::platform
