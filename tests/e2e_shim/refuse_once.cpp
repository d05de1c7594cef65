// Loaded into the program with LD_PRELOAD: a device that refuses one read once. The first read
// or pread of the input (the opening REFUSE_ONCE_OPENING, from 1, of a file whose name ends in
// ".csv" in any case) whose bytes would cover byte REFUSE_ONCE_BYTE fails with EIO; every other
// read, that one asked again included, gets its bytes.
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int> armed_fd{-1};
std::atomic<int> openings{0};
std::atomic<bool> spent{false};

long long setting(const char* name, long long otherwise) {
  const char* value = std::getenv(name);
  return value ? std::atoll(value) : otherwise;
}

int track(const char* path, int fd) {
  const std::size_t length = std::strlen(path);
  if (fd >= 0 && length > 4 && ::strcasecmp(path + length - 4, ".csv") == 0 &&
      openings.fetch_add(1) + 1 == setting("REFUSE_ONCE_OPENING", 2)) {
    armed_fd = fd;
  }
  return fd;
}

bool refuse(int fd, off_t offset, std::size_t size) {
  const long long byte = setting("REFUSE_ONCE_BYTE", -1);
  if (fd != armed_fd || byte < offset || byte >= offset + static_cast<long long>(size)) {
    return false;
  }
  bool expected = false;
  return spent.compare_exchange_strong(expected, true);
}

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static const auto real = next<int (*)(const char*, int, ...)>("open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = static_cast<mode_t>(va_arg(arguments, int));
  va_end(arguments);
  return track(path, real(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  static const auto real = next<int (*)(const char*, int, ...)>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = static_cast<mode_t>(va_arg(arguments, int));
  va_end(arguments);
  return track(path, real(path, flags, mode));
}

ssize_t read(int fd, void* buffer, std::size_t size) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
  if (fd == armed_fd && refuse(fd, ::lseek(fd, 0, SEEK_CUR), size)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, size);
}

ssize_t pread64(int fd, void* buffer, std::size_t size, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread64");
  if (refuse(fd, offset, size)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, size, offset);
}

ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) {
  return pread64(fd, buffer, size, offset);
}

}  // extern "C"
