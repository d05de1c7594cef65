#include "datafile/refusal_failures.h"

#include <gtest/gtest.h>

#include "run/run_error.h"

namespace de103::datafile {
namespace {

using platform::Refusal;

TEST(RefusalFailures, GiveEachOperationItsNumberForEveryRefusal) {
  const struct {
    Refusal refusal;
    int open;
    int read;
    int create;
    int write;
  } cases[] = {
      {Refusal::path_not_found, run::PATH_NOT_FOUND, run::PATH_FILE_ACCESS_ERROR,
       run::PATH_NOT_FOUND, run::PATH_FILE_ACCESS_ERROR},
      {Refusal::file_not_found, run::FILE_NOT_FOUND, run::PATH_FILE_ACCESS_ERROR,
       run::FILE_NOT_FOUND, run::PATH_FILE_ACCESS_ERROR},
      {Refusal::no_free_handle, run::TOO_MANY_FILES, run::PATH_FILE_ACCESS_ERROR,
       run::TOO_MANY_FILES, run::PATH_FILE_ACCESS_ERROR},
      {Refusal::sharing_violation, run::PERMISSION_DENIED, run::PERMISSION_DENIED,
       run::PERMISSION_DENIED, run::PERMISSION_DENIED},
      {Refusal::access_denied, run::PATH_FILE_ACCESS_ERROR, run::PATH_FILE_ACCESS_ERROR,
       run::PATH_FILE_ACCESS_ERROR, run::PATH_FILE_ACCESS_ERROR},
      {Refusal::write_protected, run::PERMISSION_DENIED, run::PATH_FILE_ACCESS_ERROR,
       run::PERMISSION_DENIED, run::PERMISSION_DENIED},
      {Refusal::not_ready, run::DISK_NOT_READY, run::DISK_NOT_READY, run::DISK_NOT_READY,
       run::DISK_NOT_READY},
      {Refusal::unknown_media, run::DISK_MEDIA_ERROR, run::DISK_MEDIA_ERROR, run::DISK_MEDIA_ERROR,
       run::DISK_MEDIA_ERROR},
      {Refusal::write_fault, run::DEVICE_IO_ERROR, run::DEVICE_IO_ERROR, run::DEVICE_FAULT,
       run::DEVICE_FAULT},
      {Refusal::no_such_device, run::DEVICE_UNAVAILABLE, run::DEVICE_UNAVAILABLE,
       run::DEVICE_UNAVAILABLE, run::DEVICE_UNAVAILABLE},
      {Refusal::disk_full, run::FILE_NOT_FOUND, run::PATH_FILE_ACCESS_ERROR, run::TOO_MANY_FILES,
       run::DISK_FULL},
      {Refusal::hardware, run::DEVICE_IO_ERROR, run::DEVICE_IO_ERROR, run::DEVICE_IO_ERROR,
       run::DEVICE_IO_ERROR},
      // The writer itself ends the run on a broken pipe; anywhere else it fails as `other`.
      {Refusal::broken_pipe, run::FILE_NOT_FOUND, run::PATH_FILE_ACCESS_ERROR, run::TOO_MANY_FILES,
       run::PATH_FILE_ACCESS_ERROR},
      {Refusal::interrupted, run::FILE_NOT_FOUND, run::PATH_FILE_ACCESS_ERROR, run::TOO_MANY_FILES,
       run::PATH_FILE_ACCESS_ERROR},
      {Refusal::other, run::FILE_NOT_FOUND, run::PATH_FILE_ACCESS_ERROR, run::TOO_MANY_FILES,
       run::PATH_FILE_ACCESS_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.refusal));
    EXPECT_EQ(refusal_failure(FileOperation::open, c.refusal), c.open);
    EXPECT_EQ(refusal_failure(FileOperation::read, c.refusal), c.read);
    EXPECT_EQ(refusal_failure(FileOperation::create, c.refusal), c.create);
    EXPECT_EQ(refusal_failure(FileOperation::write, c.refusal), c.write);
  }
}

}  // namespace
}  // namespace de103::datafile
