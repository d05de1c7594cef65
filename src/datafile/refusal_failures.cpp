#include "datafile/refusal_failures.h"

#include "run/run_error.h"

namespace de103::datafile {
namespace {

using platform::Refusal;

enum class Side { both, reader, writer };

// A refusal, what it fails an opening with (open or create), and what a transfer (read or
// write, the cut and the close included).
struct Row {
  Refusal refusal;
  Side side;
  int opening;
  int transfer;
};

// A refusal without a row of its own fails as `other` does: interrupted (met only where the run
// gives the transfer up, as it stops) and disk_full for the reader.
constexpr Row ROWS[] = {
    // The reader and the writer alike.
    {Refusal::path_not_found, Side::both, run::PATH_NOT_FOUND, run::PATH_FILE_ACCESS_ERROR},
    {Refusal::file_not_found, Side::both, run::FILE_NOT_FOUND, run::PATH_FILE_ACCESS_ERROR},
    {Refusal::no_free_handle, Side::both, run::TOO_MANY_FILES, run::PATH_FILE_ACCESS_ERROR},
    {Refusal::sharing_violation, Side::both, run::PERMISSION_DENIED, run::PERMISSION_DENIED},
    {Refusal::access_denied, Side::both, run::PATH_FILE_ACCESS_ERROR, run::PATH_FILE_ACCESS_ERROR},
    {Refusal::not_ready, Side::both, run::DISK_NOT_READY, run::DISK_NOT_READY},
    {Refusal::unknown_media, Side::both, run::DISK_MEDIA_ERROR, run::DISK_MEDIA_ERROR},
    {Refusal::no_such_device, Side::both, run::DEVICE_UNAVAILABLE, run::DEVICE_UNAVAILABLE},
    {Refusal::hardware, Side::both, run::DEVICE_IO_ERROR, run::DEVICE_IO_ERROR},
    // The reader's own: a read refused as write-protected fails as any refused read does, and
    // a write fault as any other failure of the device.
    {Refusal::write_protected, Side::reader, run::PERMISSION_DENIED, run::PATH_FILE_ACCESS_ERROR},
    {Refusal::write_fault, Side::reader, run::DEVICE_IO_ERROR, run::DEVICE_IO_ERROR},
    {Refusal::other, Side::reader, run::FILE_NOT_FOUND, run::PATH_FILE_ACCESS_ERROR},
    // The writer's own: a full disk at create has no room for another directory entry.
    {Refusal::write_protected, Side::writer, run::PERMISSION_DENIED, run::PERMISSION_DENIED},
    {Refusal::write_fault, Side::writer, run::DEVICE_FAULT, run::DEVICE_FAULT},
    {Refusal::disk_full, Side::writer, run::TOO_MANY_FILES, run::DISK_FULL},
    {Refusal::other, Side::writer, run::TOO_MANY_FILES, run::PATH_FILE_ACCESS_ERROR},
};

const Row* row_of(Refusal refusal, Side side) {
  for (const Row& row : ROWS) {
    if (row.refusal == refusal && (row.side == Side::both || row.side == side)) return &row;
  }
  return nullptr;
}

}  // namespace

int refusal_failure(FileOperation operation, Refusal refusal) {
  const bool reader = operation == FileOperation::open || operation == FileOperation::read;
  const Side side = reader ? Side::reader : Side::writer;
  const Row* row = row_of(refusal, side);
  if (row == nullptr) row = row_of(Refusal::other, side);
  return operation == FileOperation::open || operation == FileOperation::create ? row->opening
                                                                                : row->transfer;
}

}  // namespace de103::datafile
