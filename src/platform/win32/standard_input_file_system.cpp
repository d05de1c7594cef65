/*
 * Serves the standard input as a readable file under STANDARD_INPUT_PATH and passes other paths
 * and handles to the wrapped file system. prepare comes first and settles what stands behind that
 * path: an input redirected from a disk file is used directly, while any other kind is copied
 * whole into a temporary file, so that it too can be read at any offset. open_read then hands out
 * duplicates of that one handle and notes them in positions_, by which close tells them from the
 * inner system's handles.
 */
#include "platform/standard_input_file_system.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/error_refusal.h"
#include "platform/win32/handles.h"

namespace de103::platform {
namespace {

// Bytes moved per read of the standard input and write of its copy.
constexpr std::size_t COPY_BYTES = 64 * 1024;

// The copy is closed on its own but shares the original's file pointer. On failure the result is
// nullptr, with the system's error code left for the caller to read.
HANDLE copy_of(HANDLE handle) {
  HANDLE copy = nullptr;
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

// The file read: the standard input's own handle copied, or the temporary file's, which goes
// when its last handle is closed; its bytes from `base` on.
struct StandardInputFileSystem::Host {
  HANDLE file = nullptr;
  std::uint64_t base = 0;
  ~Host() {
    if (valid_handle(file)) ::CloseHandle(file);
  }
};

StandardInputFileSystem::StandardInputFileSystem(FileSystem& inner)
    : inner_(inner), host_(std::make_unique<Host>()) {}

StandardInputFileSystem::~StandardInputFileSystem() {
  // Closes the handles that were opened here and never closed; the one in host_ is closed by Host
  // itself.
  for (const auto& [handle, position] : positions_) ::CloseHandle(handle_of(handle));
}

StandardInputFileSystem::Prepared StandardInputFileSystem::prepare(
    const std::function<void()>& on_interrupt) {
  // Piped input can be consumed only once, so the first outcome, a refusal included, answers every
  // later call.
  if (prepared_) return result_;
  prepared_ = true;
  const HANDLE input = standard_handle(0);
  if (valid_handle(input) && ::GetFileType(input) == FILE_TYPE_DISK) {
    host_->file = copy_of(input);
    if (!host_->file) return result_ = {refusal_of_error(::GetLastError()), Prepared::Step::read};
    LARGE_INTEGER at{};
    LARGE_INTEGER zero{};
    // A move by zero only reports the pointer. If 100 of a file's 250 bytes were already read,
    // base is 100: size_of then answers 150, and read_at at offset 20 reads from byte 120.
    if (::SetFilePointerEx(input, zero, &at, FILE_CURRENT) && at.QuadPart > 0) {
      host_->base = static_cast<std::uint64_t>(at.QuadPart);
    }
    return result_;
  }
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
      ::GetTempFileNameW(folder, L"dei", 0, name) == 0) {
    return result_ = {refusal_of_error(::GetLastError()), Prepared::Step::create};
  }
  // Deleted when its last handle goes; only this process can reach it meanwhile.
  const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Kept before DeleteFileW, which may overwrite the thread's last error.
    const DWORD error = ::GetLastError();
    ::DeleteFileW(name);
    return result_ = {refusal_of_error(error), Prepared::Step::create};
  }
  host_->file = file;
  // With no usable input the temporary file stays empty and reads as an empty input.
  if (!valid_handle(input)) return result_;
  std::vector<char> buffer(COPY_BYTES);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      const DWORD error = ::GetLastError();
      // The writing end of a pipe closed: the end of the input.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      if (error == ERROR_OPERATION_ABORTED) {
        // When the callback returns, the read is tried again and the copy goes on where it was.
        on_interrupt();
        continue;
      }
      return result_ = {refusal_of_error(error), Prepared::Step::read};
    }
    if (got == 0) break;
    DWORD put = 0;
    if (!::WriteFile(file, buffer.data(), got, &put, nullptr) || put < got) {
      return result_ = {put < got && ::GetLastError() == ERROR_SUCCESS
                            ? Refusal::disk_full
                            : refusal_of_error(::GetLastError()),
                        Prepared::Step::write};
    }
  }
  return result_;
}

OpenResult StandardInputFileSystem::open_read(std::string_view path) {
  if (path != STANDARD_INPUT_PATH) return inner_.open_read(path);
  // A copy that failed midway leaves a valid handle behind, so the stored refusal is checked as
  // well: a truncated input is never opened.
  if (!valid_handle(host_->file) || result_.refusal != Refusal::none) {
    return {-1, Refusal::file_not_found};
  }
  const HANDLE copy = copy_of(host_->file);
  if (!copy) return {-1, refusal_of_error(::GetLastError())};
  const std::lock_guard lock(mutex_);
  positions_[file_handle_of(copy)] = 0;
  return {file_handle_of(copy), Refusal::none};
}

TransferResult StandardInputFileSystem::read_at(FileHandle handle, std::uint64_t offset,
                                                char* buffer, std::size_t size) {
  if (!owns(handle)) return inner_.read_at(handle, offset, buffer, size);
  const std::uint64_t at = host_->base + offset;
  // The offset goes with each read, because the duplicates share one file pointer, which the
  // copying in prepare left at the end.
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD got = 0;
  if (::ReadFile(handle_of(handle), buffer, transfer_size(size), &got, &where)) {
    return {got, Refusal::none};
  }
  const DWORD error = ::GetLastError();
  // A read at or past the end fails with this code when it carries an offset; callers get zero
  // bytes instead of an error.
  if (error == ERROR_HANDLE_EOF) return {0, Refusal::none};
  return {0, refusal_of_error(error)};
}

std::optional<std::uint64_t> StandardInputFileSystem::size_of(FileHandle handle) {
  if (!owns(handle)) return inner_.size_of(handle);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle_of(handle), &size) || size.QuadPart < 0) return std::nullopt;
  const auto bytes = static_cast<std::uint64_t>(size.QuadPart);
  // The input may have been positioned past its end: with 100 bytes and a base of 120 the unsigned
  // difference would wrap to a huge size.
  return bytes > host_->base ? bytes - host_->base : 0;
}

Refusal StandardInputFileSystem::close(FileHandle handle) {
  {
    const std::lock_guard lock(mutex_);
    // Erased before the handle is closed: once closed, its value may be given to a new open_read,
    // whose entry a later erase would remove.
    if (positions_.erase(handle) == 0) return inner_.close(handle);
  }
  return ::CloseHandle(handle_of(handle)) ? Refusal::none : refusal_of_error(::GetLastError());
}

std::optional<FileId> StandardInputFileSystem::identity(std::string_view path) {
  if (path != STANDARD_INPUT_PATH) return inner_.identity(path);
  if (!valid_handle(host_->file)) return std::nullopt;
  // Taken from the file behind the path, so it compares equal to the identity of a handle that
  // open_read gave out.
  return file_id_of(host_->file);
}

std::optional<FileId> StandardInputFileSystem::identity(FileHandle handle) {
  if (!owns(handle)) return inner_.identity(handle);
  return file_id_of(handle_of(handle));
}

}  // namespace de103::platform
