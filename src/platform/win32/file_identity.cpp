#include "platform/win32/file_identity.h"

#include <array>
#include <cstring>
#include <vector>

namespace de103::platform {
namespace {

std::optional<unsigned long long> index_of_file_id(HANDLE handle) {
  FILE_ID_INFO id;
  if (!::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) return std::nullopt;
  // The identifier's bytes are the id in the byte order of the machine, as a 128-bit number.
  unsigned long long index = 0;
  static_assert(sizeof id.FileId.Identifier >= sizeof index);
  std::memcpy(&index, id.FileId.Identifier, sizeof index);
  return index;
}

// The path under which the system finds the file of `handle` now, with its volume.
std::optional<std::wstring> final_path_of(HANDLE handle) {
  for (const DWORD volume : {VOLUME_NAME_DOS, VOLUME_NAME_GUID}) {
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD size = ::GetFinalPathNameByHandleW(handle, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), volume);
    if (size >= buffer.size()) {
      buffer.resize(size + 1);
      size = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                         volume);
    }
    if (size > 0 && size < buffer.size()) return std::wstring(buffer.data(), size);
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileId> id_by_file_information(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return FileId{information.dwVolumeSerialNumber,
                (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) |
                    information.nFileIndexLow};
}

std::optional<FileId> id_by_file_id(HANDLE handle) {
  DWORD serial = 0;
  if (!::GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    return std::nullopt;
  }
  const std::optional<unsigned long long> index = index_of_file_id(handle);
  if (!index) return std::nullopt;
  return FileId{serial, *index};
}

std::optional<FileId> id_by_final_path(HANDLE handle) {
  const std::optional<std::wstring> path = final_path_of(handle);
  if (!path) return std::nullopt;
  // Reading the attributes alone conflicts with no holder's share mode.
  const HANDLE again = ::CreateFileW(path->c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (again == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileId> id = id_by_file_information(again);
  if (!id) id = id_by_file_id(again);
  ::CloseHandle(again);
  // The name may have been given to another file since: only the same index is the same file.
  if (const std::optional<unsigned long long> index = index_of_file_id(handle);
      id && index && *index != id->inode) {
    return std::nullopt;
  }
  return id;
}

std::optional<FileId> index_by_file_id(HANDLE handle) {
  const std::optional<unsigned long long> index = index_of_file_id(handle);
  if (!index) return std::nullopt;
  return FileId{0, *index, IdentityPart::inode};
}

FileId first_identity(HANDLE handle, std::span<const IdentityWay> ways,
                      std::span<const IdentityWay> partial_ways) {
  for (const IdentityWay way : ways) {
    if (const std::optional<FileId> id = way(handle)) return *id;
  }
  for (const IdentityWay way : partial_ways) {
    if (const std::optional<FileId> id = way(handle)) return *id;
  }
  return FileId{0, 0, IdentityPart::none};
}

std::optional<FileId> file_id_of(HANDLE handle) {
  // A pipe or a console is no file that the run could read: it has no identity to compare.
  if (::GetFileType(handle) != FILE_TYPE_DISK) return id_by_file_information(handle);
  static constexpr std::array<IdentityWay, 3> WAYS = {id_by_file_information, id_by_file_id,
                                                      id_by_final_path};
  static constexpr std::array<IdentityWay, 1> PARTIAL_WAYS = {index_by_file_id};
  return first_identity(handle, WAYS, PARTIAL_WAYS);
}

}  // namespace de103::platform
