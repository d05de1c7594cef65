// The one table from the errors of the Win32 file calls to the refusal kinds.

#include "platform/win32/error_refusal.h"

#include <gtest/gtest.h>

#include <string>

namespace de103::platform {
namespace {

// Feeds error codes one by one to refusal_of_error and compares each answer with the refusal kind
// written beside it. The mapping is many to one: several codes share a kind, and the last rows
// hold codes that have no kind of their own and fall to Refusal::other.
struct ErrorCase {
  DWORD error;
  Refusal refusal;
};

// Uses no files or handles: the function is given bare error numbers.
TEST(ErrorRefusal, TellsTheKindOfEveryErrorOfTheFileCalls) {
  // A code given a kind of its own needs a row here, and one moved out of the last group must
  // leave it. ERROR_SUCCESS is in that group, so even a zero code yields a refusal and not
  // Refusal::none.
  const ErrorCase cases[] = {
      {ERROR_FILE_NOT_FOUND, Refusal::file_not_found},
      {ERROR_PATH_NOT_FOUND, Refusal::path_not_found},
      {ERROR_BAD_PATHNAME, Refusal::path_not_found},
      {ERROR_DIRECTORY, Refusal::path_not_found},
      {ERROR_FILENAME_EXCED_RANGE, Refusal::path_not_found},
      {ERROR_CANT_RESOLVE_FILENAME, Refusal::path_not_found},
      {ERROR_TOO_MANY_OPEN_FILES, Refusal::no_free_handle},
      {ERROR_ACCESS_DENIED, Refusal::access_denied},
      {ERROR_INVALID_ACCESS, Refusal::access_denied},
      {ERROR_SHARING_VIOLATION, Refusal::sharing_violation},
      {ERROR_LOCK_VIOLATION, Refusal::sharing_violation},
      {ERROR_WRITE_PROTECT, Refusal::write_protected},
      {ERROR_NOT_READY, Refusal::not_ready},
      {ERROR_NOT_DOS_DISK, Refusal::unknown_media},
      {ERROR_UNRECOGNIZED_MEDIA, Refusal::unknown_media},
      {ERROR_WRITE_FAULT, Refusal::write_fault},
      {ERROR_BAD_UNIT, Refusal::no_such_device},
      {ERROR_INVALID_DRIVE, Refusal::no_such_device},
      {ERROR_DEV_NOT_EXIST, Refusal::no_such_device},
      {ERROR_HANDLE_DISK_FULL, Refusal::disk_full},
      {ERROR_DISK_FULL, Refusal::disk_full},
      {1295, Refusal::disk_full},  // a storage quota used up
      {ERROR_FILE_TOO_LARGE, Refusal::disk_full},
      {ERROR_CANNOT_MAKE, Refusal::disk_full},
      {ERROR_BAD_COMMAND, Refusal::hardware},
      {ERROR_CRC, Refusal::hardware},
      {ERROR_BAD_LENGTH, Refusal::hardware},
      {ERROR_SEEK, Refusal::hardware},
      {ERROR_SECTOR_NOT_FOUND, Refusal::hardware},
      {ERROR_OUT_OF_PAPER, Refusal::hardware},
      {ERROR_READ_FAULT, Refusal::hardware},
      {ERROR_GEN_FAILURE, Refusal::hardware},
      {ERROR_IO_DEVICE, Refusal::hardware},
      {ERROR_BROKEN_PIPE, Refusal::broken_pipe},
      {ERROR_NO_DATA, Refusal::broken_pipe},
      {ERROR_OPERATION_ABORTED, Refusal::interrupted},
      // Everything else.
      {ERROR_INVALID_NAME, Refusal::other},
      {ERROR_INVALID_HANDLE, Refusal::other},
      {ERROR_NOT_ENOUGH_MEMORY, Refusal::other},
      {ERROR_INVALID_PARAMETER, Refusal::other},
      {ERROR_BAD_NETPATH, Refusal::other},
      {ERROR_SUCCESS, Refusal::other},
  };
  for (const ErrorCase& c : cases) {
    // All rows fail at the same source line, so the trace tells which one it was: ERROR_DISK_FULL,
    // for example, shows as "error 112".
    SCOPED_TRACE("error " + std::to_string(c.error));
    // EXPECT lets the loop run on, so one run reports all the rows that disagree.
    EXPECT_EQ(refusal_of_error(c.error), c.refusal);
  }
}

}  // namespace
}  // namespace de103::platform
