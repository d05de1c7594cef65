#pragma once

#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace de103::testing {

// A failure as the run tells it: its number and its message. The tests write them here as the
// user is to see them, apart from the program's own tables, so that a slip in those is caught.
struct ExpectedFailure {
  int number;
  std::string_view message;

  friend bool operator==(const ExpectedFailure&, const ExpectedFailure&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const ExpectedFailure& failure) {
  return os << failure.number << " \"" << failure.message << "\"";
}

namespace failure {

// No failure: the step ends as it should.
inline constexpr ExpectedFailure NONE{0, ""};

// Every failure a run can meet; any other number is told as "Unprintable error".
inline constexpr ExpectedFailure ILLEGAL_FUNCTION_CALL{5, "Illegal function call"};
inline constexpr ExpectedFailure OUT_OF_MEMORY{7, "Out of memory"};
inline constexpr ExpectedFailure SUBSCRIPT_OUT_OF_RANGE{9, "Subscript out of range"};
inline constexpr ExpectedFailure OUT_OF_STRING_SPACE{14, "Out of string space"};
inline constexpr ExpectedFailure DEVICE_TIMEOUT{24, "Device timeout"};
inline constexpr ExpectedFailure DEVICE_FAULT{25, "Device fault"};
inline constexpr ExpectedFailure OUT_OF_PAPER{27, "Out of paper"};
inline constexpr ExpectedFailure BAD_FILE_NAME_OR_NUMBER{52, "Bad file name or number"};
inline constexpr ExpectedFailure FILE_NOT_FOUND{53, "File not found"};
inline constexpr ExpectedFailure FILE_ALREADY_OPEN{55, "File already open"};
inline constexpr ExpectedFailure DEVICE_IO_ERROR{57, "Device I/O error"};
inline constexpr ExpectedFailure DISK_FULL{61, "Disk full"};
inline constexpr ExpectedFailure INPUT_PAST_END{62, "Input past end of file"};
inline constexpr ExpectedFailure BAD_FILE_NAME{64, "Bad file name"};
inline constexpr ExpectedFailure TOO_MANY_FILES{67, "Too many files"};
inline constexpr ExpectedFailure DEVICE_UNAVAILABLE{68, "Device unavailable"};
inline constexpr ExpectedFailure PERMISSION_DENIED{70, "Permission denied"};
inline constexpr ExpectedFailure DISK_NOT_READY{71, "Disk not ready"};
inline constexpr ExpectedFailure DISK_MEDIA_ERROR{72, "Disk-media error"};
inline constexpr ExpectedFailure PATH_FILE_ACCESS_ERROR{75, "Path/File access error"};
inline constexpr ExpectedFailure PATH_NOT_FOUND{76, "Path not found"};

inline constexpr ExpectedFailure ALL[] = {
    ILLEGAL_FUNCTION_CALL, OUT_OF_MEMORY,     SUBSCRIPT_OUT_OF_RANGE, OUT_OF_STRING_SPACE,
    DEVICE_TIMEOUT,        DEVICE_FAULT,      OUT_OF_PAPER,           BAD_FILE_NAME_OR_NUMBER,
    FILE_NOT_FOUND,        FILE_ALREADY_OPEN, DEVICE_IO_ERROR,        DISK_FULL,
    INPUT_PAST_END,        BAD_FILE_NAME,     TOO_MANY_FILES,         DEVICE_UNAVAILABLE,
    PERMISSION_DENIED,     DISK_NOT_READY,    DISK_MEDIA_ERROR,       PATH_FILE_ACCESS_ERROR,
    PATH_NOT_FOUND,
};

}  // namespace failure

// The steps of the reader and the writer that the host may refuse.
enum class RefusedStep {
  open_input,    // opening the input for reading
  read_input,    // a read of the input
  close_input,   // closing the input
  open_report,   // opening an existing report for writing
  make_report,   // making the empty file of a new report, and opening it after
  cut_report,    // cutting an older report to length 0, in front of the first block
  write_report,  // a block write of the report
  close_report,  // closing the report, its last block handed over
};

// A refusal of the host, and the failure with which it ends each step. Closing the input never
// fails: nothing is written. Opening an existing report and making a new one fail alike (a full
// disk there has no room for another entry); the cut and the closing of the report fail as a
// block write does.
struct RefusalRow {
  platform::Refusal refusal;
  const char* name;  // for the names of the tests
  ExpectedFailure open_input;
  ExpectedFailure read_input;
  ExpectedFailure create_report;
  ExpectedFailure write_report;
};

namespace refusal_rows {

using platform::Refusal;
using namespace failure;

// The reader fails a refused open as the file not found unless the refusal says more, and any
// refused read as an access error unless the drive says more; the writer fails a refused create
// as too many files unless the refusal says more, and any refused block write as an access
// error unless the disk says more. A write fault is a device fault to the writer, a failure of
// the drive to the reader; a write-protected disk refuses the reader's open as it refuses the
// writer. An interrupted read is made again, an interrupted write met only where the run stops,
// and a broken pipe ends the writer's run by itself; anywhere else they fail as any other
// refusal does.
// clang-format off
inline constexpr RefusalRow ROWS[] = {
    // refusal                   name                 open input               read input               create report            write report
    {Refusal::path_not_found,     "PathNotFound",      PATH_NOT_FOUND,          PATH_FILE_ACCESS_ERROR,  PATH_NOT_FOUND,          PATH_FILE_ACCESS_ERROR},
    {Refusal::file_not_found,     "FileNotFound",      FILE_NOT_FOUND,          PATH_FILE_ACCESS_ERROR,  FILE_NOT_FOUND,          PATH_FILE_ACCESS_ERROR},
    {Refusal::no_free_handle,     "NoFreeHandle",      TOO_MANY_FILES,          PATH_FILE_ACCESS_ERROR,  TOO_MANY_FILES,          PATH_FILE_ACCESS_ERROR},
    {Refusal::sharing_violation,  "SharingViolation",  PERMISSION_DENIED,       PERMISSION_DENIED,       PERMISSION_DENIED,       PERMISSION_DENIED},
    {Refusal::access_denied,      "AccessDenied",      PATH_FILE_ACCESS_ERROR,  PATH_FILE_ACCESS_ERROR,  PATH_FILE_ACCESS_ERROR,  PATH_FILE_ACCESS_ERROR},
    {Refusal::write_protected,    "WriteProtected",    PERMISSION_DENIED,       PATH_FILE_ACCESS_ERROR,  PERMISSION_DENIED,       PERMISSION_DENIED},
    {Refusal::not_ready,          "NotReady",          DISK_NOT_READY,          DISK_NOT_READY,          DISK_NOT_READY,          DISK_NOT_READY},
    {Refusal::unknown_media,      "UnknownMedia",      DISK_MEDIA_ERROR,        DISK_MEDIA_ERROR,        DISK_MEDIA_ERROR,        DISK_MEDIA_ERROR},
    {Refusal::write_fault,        "WriteFault",        DEVICE_IO_ERROR,         DEVICE_IO_ERROR,         DEVICE_FAULT,            DEVICE_FAULT},
    {Refusal::no_such_device,     "NoSuchDevice",      DEVICE_UNAVAILABLE,      DEVICE_UNAVAILABLE,      DEVICE_UNAVAILABLE,      DEVICE_UNAVAILABLE},
    {Refusal::disk_full,          "DiskFull",          FILE_NOT_FOUND,          PATH_FILE_ACCESS_ERROR,  TOO_MANY_FILES,          DISK_FULL},
    {Refusal::hardware,           "Hardware",          DEVICE_IO_ERROR,         DEVICE_IO_ERROR,         DEVICE_IO_ERROR,         DEVICE_IO_ERROR},
    {Refusal::interrupted,        "Interrupted",       FILE_NOT_FOUND,          PATH_FILE_ACCESS_ERROR,  TOO_MANY_FILES,          PATH_FILE_ACCESS_ERROR},
    {Refusal::broken_pipe,        "BrokenPipe",        FILE_NOT_FOUND,          PATH_FILE_ACCESS_ERROR,  TOO_MANY_FILES,          PATH_FILE_ACCESS_ERROR},
    {Refusal::other,              "Other",             FILE_NOT_FOUND,          PATH_FILE_ACCESS_ERROR,  TOO_MANY_FILES,          PATH_FILE_ACCESS_ERROR},
};
// clang-format on

}  // namespace refusal_rows

inline constexpr const auto& REFUSAL_ROWS = refusal_rows::ROWS;

// The row of `refusal`; there is one for every refusal but `none`.
inline const RefusalRow& refusal_row(platform::Refusal refusal) {
  for (const RefusalRow& row : REFUSAL_ROWS) {
    if (row.refusal == refusal) return row;
  }
  throw std::invalid_argument("a refusal without a row");
}

inline const char* refusal_name(platform::Refusal refusal) {
  return refusal_row(refusal).name;
}

// The failure with which the host's `refusal` ends `step`.
inline ExpectedFailure expected_failure(RefusedStep step, platform::Refusal refusal) {
  const RefusalRow& row = refusal_row(refusal);
  switch (step) {
    case RefusedStep::open_input:
      return row.open_input;
    case RefusedStep::read_input:
      return row.read_input;
    case RefusedStep::close_input:
      return failure::NONE;
    case RefusedStep::open_report:
    case RefusedStep::make_report:
      return row.create_report;
    case RefusedStep::cut_report:
    case RefusedStep::write_report:
    case RefusedStep::close_report:
      return row.write_report;
  }
  return failure::NONE;
}

// Every refusal of the table but those of `left_out`, in the table's order.
inline std::vector<platform::Refusal> refusals_but(
    std::initializer_list<platform::Refusal> left_out = {}) {
  std::vector<platform::Refusal> refusals;
  for (const RefusalRow& row : REFUSAL_ROWS) {
    bool kept = true;
    for (const platform::Refusal out : left_out) kept = kept && row.refusal != out;
    if (kept) refusals.push_back(row.refusal);
  }
  return refusals;
}

}  // namespace de103::testing

namespace de103::platform {

// Names a refusal in the tests' messages and parameters by its row.
inline void PrintTo(Refusal refusal, std::ostream* os) {
  *os << (refusal == Refusal::none ? "None" : testing::refusal_name(refusal));
}

}  // namespace de103::platform
