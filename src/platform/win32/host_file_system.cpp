#include "platform/host_file_system.h"

#include <windows.h>

#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace de103::platform {

char HostFileSystem::current_drive() { return 'C'; }
bool HostFileSystem::drive_exists(char letter) { return letter == 'C'; }
std::optional<std::string> HostFileSystem::current_directory(char) { return std::nullopt; }
OpenResult HostFileSystem::open_read(std::string_view) { return {-1, Refusal::other}; }
OpenResult HostFileSystem::open_read_alias(std::string_view, std::string_view) {
  return {-1, Refusal::other};
}
OpenResult HostFileSystem::open_write(std::string_view) { return {-1, Refusal::other}; }
Refusal HostFileSystem::create_empty(std::string_view) { return Refusal::other; }
TransferResult HostFileSystem::read(FileHandle, char*, std::size_t) { return {0, Refusal::other}; }
TransferResult HostFileSystem::write(FileHandle, const char*, std::size_t) {
  return {0, Refusal::other};
}
Refusal HostFileSystem::truncate(FileHandle) { return Refusal::other; }
Refusal HostFileSystem::close(FileHandle handle) {
  ::CloseHandle(handle_of(handle));
  return Refusal::none;
}
TransferResult HostFileSystem::read_at(FileHandle, std::uint64_t, char*, std::size_t) {
  return {0, Refusal::other};
}
std::optional<std::uint64_t> HostFileSystem::size_of(FileHandle) { return std::nullopt; }
std::optional<FileId> HostFileSystem::identity(std::string_view) { return std::nullopt; }
std::optional<FileId> HostFileSystem::identity(FileHandle) { return std::nullopt; }

}  // namespace de103::platform
