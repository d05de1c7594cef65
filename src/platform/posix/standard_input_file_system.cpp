/*
 * Offers the standard input as a file that can be opened repeatedly and read at any offset, and
 * hands other paths and handles to the inner file system. prepare has to come first: it keeps a
 * descriptor of a regular file, or copies any other input, such as a pipe, into an unlinked
 * temporary file. Each open then gives out a duplicate of that descriptor and enters it in
 * positions_, which close uses to tell these handles from the inner ones.
 */
#include "platform/standard_input_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/errno_refusal.h"

namespace de103::platform {
namespace {

// Bytes moved per read of the standard input and write of its copy.
constexpr std::size_t COPY_BYTES = 64 * 1024;

Refusal refusal_of(int error) {
  return error == EINTR ? Refusal::interrupted : refusal_of_errno(error);
}

}  // namespace

// The file read: the standard input's own descriptor copied, or the temporary file's; its
// bytes from `base` on.
struct StandardInputFileSystem::Host {
  int fd = -1;
  std::uint64_t base = 0;
  ~Host() {
    if (fd >= 0) ::close(fd);
  }
};

StandardInputFileSystem::StandardInputFileSystem(FileSystem& inner)
    : inner_(inner), host_(std::make_unique<Host>()) {}

StandardInputFileSystem::~StandardInputFileSystem() {
  for (const auto& [handle, position] : positions_) ::close(handle);
}

StandardInputFileSystem::Prepared StandardInputFileSystem::prepare(
    const std::function<void()>& on_interrupt) {
  // A pipe can be read only once, so later calls get the first result again, be it a failure.
  if (prepared_) return result_;
  prepared_ = true;
  struct stat status;
  if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
    host_->fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (host_->fd < 0) return result_ = {refusal_of_errno(errno), Prepared::Step::read};
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    // Input already consumed before this point is left out: with the position at 100, offset 20
    // reads byte 120 of the file, and a file of 500 bytes has size 400. A failed lseek counts as
    // 0.
    host_->base = at > 0 ? static_cast<std::uint64_t>(at) : 0;
    return result_;
  }
  const char* const folder = std::getenv("TMPDIR");
  std::string path = folder && *folder ? folder : "/tmp";
  path += "/de103-stdin-XXXXXX";
  // mkostemp writes the final name over the X's, so it needs a writable buffer with its own NUL.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  // mkstemp makes the file for its owner alone (0600); no name reaches it once it is unlinked.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return result_ = {refusal_of_errno(errno), Prepared::Step::create};
  ::unlink(name.data());
  // Stored before the copying starts, so that Host closes it whichever way the copying ends.
  host_->fd = fd;
  std::vector<char> buffer(COPY_BYTES);
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) {
        on_interrupt();
        continue;
      }
      return result_ = {refusal_of(errno), Prepared::Step::read};
    }
    // A write may take less than it was given: after 40000 of 65536 bytes the next one starts at
    // 40000 with the remaining 25536.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(fd, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put > 0) {
        done += put;
      } else if (put < 0 && errno == EINTR) {
        on_interrupt();
      } else {
        // A write that takes nothing sets no errno, so it is reported as a full disk.
        return result_ = {put == 0 ? Refusal::disk_full : refusal_of_errno(errno),
                          Prepared::Step::write};
      }
    }
  }
  return result_;
}

OpenResult StandardInputFileSystem::open_read(std::string_view path) {
  if (path != STANDARD_INPUT_PATH) return inner_.open_read(path);
  // After a failed copy the descriptor is set but the file is incomplete, hence the test of the
  // result as well.
  if (host_->fd < 0 || result_.refusal != Refusal::none) return {-1, Refusal::file_not_found};
  const int copy = ::fcntl(host_->fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return {-1, refusal_of_errno(errno)};
  const std::lock_guard lock(mutex_);
  positions_[copy] = 0;
  return {copy, Refusal::none};
}

TransferResult StandardInputFileSystem::read_at(FileHandle handle, std::uint64_t offset,
                                                char* buffer, std::size_t size) {
  if (!owns(handle)) return inner_.read_at(handle, offset, buffer, size);
  // Duplicates share one file position; pread neither uses nor moves it, so open handles do not
  // disturb one another.
  const ssize_t got = ::pread(handle, buffer, size, static_cast<off_t>(host_->base + offset));
  if (got >= 0) return {static_cast<std::size_t>(got), Refusal::none};
  return {0, refusal_of(errno)};
}

std::optional<std::uint64_t> StandardInputFileSystem::size_of(FileHandle handle) {
  if (!owns(handle)) return inner_.size_of(handle);
  struct stat status;
  if (::fstat(handle, &status) != 0 || status.st_size < 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // A file cut shorter than the base since prepare has size 0 rather than a wrapped-round huge
  // number.
  return size > host_->base ? size - host_->base : 0;
}

Refusal StandardInputFileSystem::close(FileHandle handle) {
  {
    const std::lock_guard lock(mutex_);
    // Erased before the descriptor is closed: once closed, its number may go to a parallel
    // open_read, whose new entry a later erase would remove.
    if (positions_.erase(handle) == 0) return inner_.close(handle);
  }
  if (::close(handle) != 0 && errno != EINTR) return refusal_of_errno(errno);
  return Refusal::none;
}

std::optional<FileId> StandardInputFileSystem::identity(std::string_view path) {
  if (path != STANDARD_INPUT_PATH) return inner_.identity(path);
  struct stat status;
  // A redirected file shows its own device and inode here, a copied input those of the temporary
  // file.
  if (host_->fd < 0 || ::fstat(host_->fd, &status) != 0) return std::nullopt;
  return FileId{status.st_dev, status.st_ino};
}

std::optional<FileId> StandardInputFileSystem::identity(FileHandle handle) {
  if (!owns(handle)) return inner_.identity(handle);
  struct stat status;
  if (::fstat(handle, &status) != 0) return std::nullopt;
  return FileId{status.st_dev, status.st_ino};
}

}  // namespace de103::platform
