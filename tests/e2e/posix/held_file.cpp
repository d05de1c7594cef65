/*
 * Opens an existing file and takes an exclusive flock on it; destroying the returned object closes
 * the descriptor and so releases the lock.
 */
#include "e2e/held_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace de103::e2e {
namespace {

class LockedFile final : public HeldFile {
 public:
  explicit LockedFile(int fd) : fd_(fd) {}
  ~LockedFile() override { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<HeldFile> hold_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // With LOCK_NB a lock held elsewhere gives null at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<LockedFile>(fd);
}

}  // namespace de103::e2e
