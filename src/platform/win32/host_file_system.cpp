#include "platform/host_file_system.h"

#include <windows.h>

#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win32/device_names.h"
#include "platform/win32/error_refusal.h"
#include "platform/win32/handles.h"
#include "platform/win32/host_lookup.h"
#include "platform/win32/wide_text.h"

namespace de103::platform {

// The position of the plain reads of each file open for reading. On a synchronous handle a read
// at an offset moves the handle's own position too, and read_at may be called on other threads
// while a plain read is made: so every read goes to an offset, and the plain reads' one is kept
// here. Only the thread of a file's plain reads changes its position (they never overlap); the
// lock guards the table itself, which other files' opens and closes change.
struct HostFileSystem::OpenFiles {
  std::mutex mutex;
  std::unordered_map<FileHandle, std::uint64_t> read_positions;

  // Stays where it is until the file is closed; null for a file not open for reading.
  std::uint64_t* read_position(FileHandle handle) {
    const std::lock_guard lock(mutex);
    const auto found = read_positions.find(handle);
    return found == read_positions.end() ? nullptr : &found->second;
  }
};

namespace {

// A letter that names no drive: the drive of a current directory that has none (a share's
// "\\server\share\folder"), so that a name without a drive letter fails as on a missing drive.
constexpr char NO_DRIVE = '\0';

bool is_drive_letter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

char upper_drive(wchar_t c) {
  return static_cast<char>(c >= L'a' ? c - L'a' + L'A' : c);
}

// Where a path of the file system's style stands on the host, or why it cannot be opened at
// all.
struct Target {
  std::wstring path;
  Refusal refusal = Refusal::none;
};

bool drive_is_there(char letter) {
  if (letter < 'A' || letter > 'Z') return false;
  return (::GetLogicalDrives() >> (letter - 'A') & 1) != 0;
}

// The drive letter that a host path starts with ("D:..." or "\\?\D:..."); none for a path
// on the current drive or a share.
std::optional<wchar_t> drive_of_host_path(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) path.remove_prefix(4);
  if (path.size() < 2 || path[1] != L':' || !is_drive_letter(path[0])) return std::nullopt;
  return path[0];
}

Target target_of(PathStyle style, std::string_view path, std::string_view long_name = {}) {
  Target target;
  if (style == PathStyle::host) {
    std::optional<std::wstring> wide = wide_of_utf8(path);
    // Bytes that are no UTF-8 name nothing, as a name with a character that no name may hold.
    if (!wide) return {L"", Refusal::other};
    // A drive that does not exist is told as such, which the system's open (a path or a file
    // not found) does not tell.
    if (const std::optional<wchar_t> drive = drive_of_host_path(*wide);
        drive && !drive_is_there(upper_drive(*drive))) {
      return {L"", Refusal::no_such_device};
    }
    target.path = std::move(*wide);
  } else {
    target.path = host_path_of(path, long_name);
  }
  // A device is never opened: the open alone could wait on it, or take it.
  if (names_device(target.path) || in_device_namespace(target.path)) {
    return {L"", Refusal::access_denied};
  }
  return target;
}

// Opens the regular file at `target`, never anything else: a device's name is refused before
// the open, and the handle must be a disk file's that is no folder.
OpenResult open_regular(const Target& target, DWORD access, DWORD share) {
  if (target.refusal != Refusal::none) return {-1, target.refusal};
  const HANDLE handle = ::CreateFileW(target.path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {-1, refusal_of_error(::GetLastError())};
  BY_HANDLE_FILE_INFORMATION information;
  if (::GetFileType(handle) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(handle);
    return {-1, Refusal::access_denied};
  }
  return {file_handle_of(handle), Refusal::none};
}

TransferResult read_from(HANDLE handle, std::uint64_t offset, char* buffer, std::size_t size) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
    return {0, Refusal::none};
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (::ReadFile(handle, buffer, transfer_size(size), &got, &at)) return {got, Refusal::none};
  const DWORD error = ::GetLastError();
  // Behind the end, a read at an offset is refused; a plain read there gives no byte.
  if (error == ERROR_HANDLE_EOF) return {0, Refusal::none};
  return {0, refusal_of_error(error)};
}

}  // namespace

HostFileSystem::HostFileSystem(PathStyle style)
    : style_(style), open_files_(std::make_unique<OpenFiles>()) {}

HostFileSystem::~HostFileSystem() = default;

char HostFileSystem::current_drive() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  std::vector<wchar_t> buffer(needed + 1);
  const DWORD size = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  std::wstring_view directory(buffer.data(), size < buffer.size() ? size : 0);
  if (directory.starts_with(L"\\\\?\\")) directory.remove_prefix(4);
  if (directory.size() < 2 || directory[1] != L':' || !is_drive_letter(directory[0])) {
    return NO_DRIVE;
  }
  return upper_drive(directory[0]);
}

bool HostFileSystem::drive_exists(char letter) {
  return drive_is_there(letter);
}

// Each drive's current directory, as the system resolves "X:": the process's own for its
// current drive, the one that the environment keeps ("=X:", which cmd.exe sets) or the root
// for the others.
std::optional<std::string> HostFileSystem::current_directory(char drive) {
  if (drive < 'A' || drive > 'Z') return std::nullopt;
  const wchar_t relative[] = {static_cast<wchar_t>(drive), L':', L'\0'};
  const DWORD needed = ::GetFullPathNameW(relative, 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::vector<wchar_t> buffer(needed + 1);
  const DWORD size =
      ::GetFullPathNameW(relative, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (size == 0 || size >= buffer.size()) return std::nullopt;
  std::wstring_view full(buffer.data(), size);
  if (full.size() < 3 || !is_drive_letter(full[0]) || upper_drive(full[0]) != drive ||
      full[1] != L':' || full[2] != L'\\') {
    return std::nullopt;
  }
  full.remove_prefix(2);
  while (full.size() > 1 && full.back() == L'\\') full.remove_suffix(1);
  return exact_dos_of_wide(full);
}

OpenResult HostFileSystem::open_read(std::string_view path) {
  return open_read_alias(path, {});
}

OpenResult HostFileSystem::open_read_alias(std::string_view path, std::string_view long_name) {
  const OpenResult opened =
      open_regular(target_of(style_, path, long_name), GENERIC_READ, FILE_SHARE_READ);
  if (opened.refusal == Refusal::none) {
    const std::lock_guard lock(open_files_->mutex);
    open_files_->read_positions[opened.handle] = 0;
  }
  return opened;
}

OpenResult HostFileSystem::open_write(std::string_view path) {
  return open_regular(target_of(style_, path), GENERIC_WRITE, 0);
}

Refusal HostFileSystem::create_empty(std::string_view path) {
  const Target target = target_of(style_, path);
  if (target.refusal != Refusal::none) return target.refusal;
  const HANDLE handle = ::CreateFileW(target.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // Something of that name is there already: the open that follows tells what it is.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return Refusal::none;
    return refusal_of_error(error);
  }
  return ::CloseHandle(handle) ? Refusal::none : refusal_of_error(::GetLastError());
}

TransferResult HostFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
  if (std::uint64_t* position = open_files_->read_position(handle)) {
    const TransferResult got = read_from(handle_of(handle), *position, buffer, size);
    *position += got.count;
    return got;
  }
  // Not open for reading here: the handle's own position, and most likely a refusal.
  DWORD got = 0;
  if (::ReadFile(handle_of(handle), buffer, transfer_size(size), &got, nullptr)) {
    return {got, Refusal::none};
  }
  return {0, refusal_of_error(::GetLastError())};
}

TransferResult HostFileSystem::read_at(FileHandle handle, std::uint64_t offset, char* buffer,
                                       std::size_t size) {
  return read_from(handle_of(handle), offset, buffer, size);
}

std::optional<std::uint64_t> HostFileSystem::size_of(FileHandle handle) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handle_of(handle), &size) || size.QuadPart < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

TransferResult HostFileSystem::write(FileHandle handle, const char* data, std::size_t size) {
  // A write that the system takes only in part is carried on; only one that makes no progress
  // means the disk is full.
  std::size_t done = 0;
  while (done < size) {
    DWORD put = 0;
    if (!::WriteFile(handle_of(handle), data + done, transfer_size(size - done), &put, nullptr)) {
      return {done + put, refusal_of_error(::GetLastError())};
    }
    if (put == 0) return {done, Refusal::disk_full};
    done += put;
  }
  return {done, Refusal::none};
}

Refusal HostFileSystem::truncate(FileHandle handle) {
  const HANDLE file = handle_of(handle);
  if (!::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) {
    return refusal_of_error(::GetLastError());
  }
  return Refusal::none;
}

Refusal HostFileSystem::close(FileHandle handle) {
  {
    const std::lock_guard lock(open_files_->mutex);
    open_files_->read_positions.erase(handle);
  }
  return ::CloseHandle(handle_of(handle)) ? Refusal::none : refusal_of_error(::GetLastError());
}

std::optional<FileId> HostFileSystem::identity(std::string_view path) {
  const Target target = target_of(style_, path);
  if (target.refusal != Refusal::none) return std::nullopt;
  // Reading the attributes alone conflicts with no holder's share mode; a folder opens too.
  const HANDLE handle = ::CreateFileW(target.path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileId> id = file_id_of(handle);
  ::CloseHandle(handle);
  return id;
}

std::optional<FileId> HostFileSystem::identity(FileHandle handle) {
  return file_id_of(handle_of(handle));
}

bool HostFileSystem::dangling_link(std::string_view path) {
  const Target target = target_of(style_, path);
  if (target.refusal != Refusal::none) return false;
  // The attributes are the link's own; the open follows it.
  const DWORD attributes = ::GetFileAttributesW(target.path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return false;
  }
  const HANDLE handle = ::CreateFileW(target.path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return false;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace de103::platform
