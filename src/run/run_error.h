#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "run/call_site.h"

namespace de103::run {

// The failure numbers a run can meet; each has its fixed message (failure_message).
inline constexpr int ILLEGAL_FUNCTION_CALL = 5;
inline constexpr int OUT_OF_MEMORY = 7;
inline constexpr int SUBSCRIPT_OUT_OF_RANGE = 9;
inline constexpr int OUT_OF_STRING_SPACE = 14;
inline constexpr int DEVICE_TIMEOUT = 24;
inline constexpr int DEVICE_FAULT = 25;
inline constexpr int OUT_OF_PAPER = 27;
inline constexpr int BAD_FILE_NAME_OR_NUMBER = 52;
inline constexpr int FILE_NOT_FOUND = 53;
inline constexpr int FILE_ALREADY_OPEN = 55;
inline constexpr int DEVICE_IO_ERROR = 57;
inline constexpr int DISK_FULL = 61;
inline constexpr int INPUT_PAST_END = 62;
inline constexpr int BAD_FILE_NAME = 64;
inline constexpr int TOO_MANY_FILES = 67;
inline constexpr int DEVICE_UNAVAILABLE = 68;
inline constexpr int PERMISSION_DENIED = 70;
inline constexpr int DISK_NOT_READY = 71;
inline constexpr int DISK_MEDIA_ERROR = 72;
inline constexpr int PATH_FILE_ACCESS_ERROR = 75;
inline constexpr int PATH_NOT_FOUND = 76;

// The message of a failure number; "Unprintable error" for a number without one.
std::string_view failure_message(int number);

// The point in the program from which a failing operation was called, shown in the failure
// report as "SSSS:OOOO". The segment comes from the source file's name, the offset from the
// line and column, so that two call sites never share a place.
struct FailurePlace {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  static FailurePlace of(const CallSite& where);
  std::string text() const;
};

// Which of the run's two files a failure is of: the report when its writer met the failure,
// otherwise the input (whose conversion then fails as a whole). The command line names that
// file in its message; the dialogue's report names none.
enum class FailedFile { input, report };

// The place of a failure met at the end of the input's data, wherever that is: at its first
// end-of-text byte, or behind its last byte.
inline constexpr std::uint64_t AT_DATA_END = UINT64_MAX;

// A failure of the run: raised where it happens by fail_run, caught once where the run is
// framed (RunFrame), which reports it and ends the run with exit code 255.
//
// A failure of the input file's reading may tell where in the file it was met, as a line or
// as the offset of the byte whose line the command line counts only when it tells it, and
// what the fixed message leaves out (the command line shows both; the failure report does not).
class RunError {
 public:
  RunError(int number, FailurePlace place, FailedFile file = FailedFile::input,
           std::uint64_t line = 0, std::string detail = {},
           std::optional<std::uint64_t> offset = std::nullopt)
      : number_(number),
        place_(place),
        file_(file),
        line_(line),
        detail_(std::move(detail)),
        offset_(offset) {}
  int number() const { return number_; }
  std::string_view message() const { return failure_message(number_); }
  FailurePlace place() const { return place_; }
  FailedFile file() const { return file_; }
  // Counted from 1 at the file's first byte; 0 when no line is told.
  std::uint64_t line() const { return line_; }
  // Empty when there is nothing to add to the message.
  const std::string& detail() const { return detail_; }
  // The byte of the input file where the failure was met, counted from 0 at the file's first
  // byte, or AT_DATA_END; none when the failure tells no place in the file, or tells its line.
  std::optional<std::uint64_t> offset() const { return offset_; }

 private:
  int number_;
  FailurePlace place_;
  FailedFile file_;
  std::uint64_t line_;
  std::string detail_;
  std::optional<std::uint64_t> offset_;
};

[[noreturn]] void fail_run(int number, const CallSite& where, FailedFile file = FailedFile::input);
// A failure met at `line` of the input file, with what the message leaves out.
[[noreturn]] void fail_run_at_line(int number, std::uint64_t line, std::string detail,
                                   const CallSite& where);
// A failure of the input file's reading met at its byte `offset` (or AT_DATA_END).
[[noreturn]] void fail_run_at(int number, std::uint64_t offset, const CallSite& where);

// Returns what `allocate` returns; when it runs out of memory, fails the run with `number`
// (OUT_OF_MEMORY, or OUT_OF_STRING_SPACE for a text) at `where`. For the operations that tell
// which of the two a lack of memory is at their own place; one that no operation translates ends
// the run where it is framed, as "Out of memory".
template <typename Allocate>
decltype(auto) allocate_or_fail(int number, const CallSite& where, Allocate&& allocate) {
  try {
    return std::forward<Allocate>(allocate)();
  } catch (const std::bad_alloc&) {
    fail_run(number, where);
  }
}

// The user broke the run (Ctrl+C at a prompt): RunFrame ends it with "*Break*" and exit code 0.
class RunBreak {};

[[noreturn]] void break_run();

// A signal asked the process to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT), or the report met a pipe
// that nobody reads any more, which ends the process as SIGPIPE does: RunFrame closes the open
// files and lets it pass; the process then ends as the signal says.
class RunSignal {
 public:
  explicit RunSignal(int signal_number) : signal_number_(signal_number) {}
  int signal_number() const { return signal_number_; }

 private:
  int signal_number_;
};

}  // namespace de103::run
