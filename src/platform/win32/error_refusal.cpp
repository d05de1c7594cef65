#include "platform/win32/error_refusal.h"

namespace de103::platform {
namespace {

// A storage quota used up; MinGW-w64's headers lack its name.
constexpr DWORD DISK_QUOTA_EXCEEDED = 1295;

}  // namespace

// The DOS errors 19 to 31 are the critical errors of a drive, as the system still reports them.
Refusal refusal_of_error(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return Refusal::file_not_found;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:             // a file's name where a folder's stands
    case ERROR_FILENAME_EXCED_RANGE:  // too long a path
    case ERROR_CANT_RESOLVE_FILENAME: return Refusal::path_not_found;  // a loop of links
    case ERROR_TOO_MANY_OPEN_FILES: return Refusal::no_free_handle;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS: return Refusal::access_denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return Refusal::sharing_violation;
    case ERROR_WRITE_PROTECT: return Refusal::write_protected;
    case ERROR_NOT_READY: return Refusal::not_ready;
    case ERROR_NOT_DOS_DISK:  // DOS's "unknown media type"
    case ERROR_UNRECOGNIZED_MEDIA: return Refusal::unknown_media;
    case ERROR_WRITE_FAULT: return Refusal::write_fault;
    case ERROR_BAD_UNIT:
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST: return Refusal::no_such_device;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case DISK_QUOTA_EXCEEDED:
    case ERROR_FILE_TOO_LARGE:
    case ERROR_CANNOT_MAKE: return Refusal::disk_full;  // no room for another entry
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_BAD_LENGTH:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_OUT_OF_PAPER:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE: return Refusal::hardware;
    // A pipe whose reading end is closed, or being closed.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return Refusal::broken_pipe;
    // A stop request cancels a call that waits (CancelSynchronousIo).
    case ERROR_OPERATION_ABORTED: return Refusal::interrupted;
    default: return Refusal::other;
  }
}

}  // namespace de103::platform
