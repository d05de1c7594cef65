#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/file_system.h"
#include "platform/win32/file_identity.h"

namespace de103::platform {

// A FileHandle is the value of the Win32 handle: kernel handles have 32 significant bits, and
// INVALID_HANDLE_VALUE is -1, as an invalid FileHandle is.
inline FileHandle file_handle_of(HANDLE handle) {
  return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(handle));
}

// Whether a handle names anything: the calls that give one answer nullptr or
// INVALID_HANDLE_VALUE for none, by kind.
inline bool valid_handle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The most that one read or write moves; a transfer of more carries on, or comes back short.
inline constexpr std::size_t TRANSFER_LIMIT = std::size_t{1} << 30;

inline DWORD transfer_size(std::size_t size) {
  return static_cast<DWORD>(size < TRANSFER_LIMIT ? size : TRANSFER_LIMIT);
}

inline HANDLE handle_of(FileHandle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

// The handle of standard stream 0, 1 or 2.
inline HANDLE standard_handle(int stream) {
  return ::GetStdHandle(stream == 0   ? STD_INPUT_HANDLE
                        : stream == 1 ? STD_OUTPUT_HANDLE
                                      : STD_ERROR_HANDLE);
}

}  // namespace de103::platform
