/*
 * Turns a failing call into an exception that carries its number, its call site and, for input
 * failures, a line or byte offset. The fail functions first reduce the CallSite to a FailurePlace,
 * then throw; the message is looked up from the number only when asked for.
 */
#include "run/run_error.h"

#include <cstdio>

namespace de103::run {

std::string_view failure_message(int number) {
  switch (number) {
    case ILLEGAL_FUNCTION_CALL:
      return "Illegal function call";
    case OUT_OF_MEMORY:
      return "Out of memory";
    case SUBSCRIPT_OUT_OF_RANGE:
      return "Subscript out of range";
    case OUT_OF_STRING_SPACE:
      return "Out of string space";
    case DEVICE_TIMEOUT:
      return "Device timeout";
    case DEVICE_FAULT:
      return "Device fault";
    case OUT_OF_PAPER:
      return "Out of paper";
    case BAD_FILE_NAME_OR_NUMBER:
      return "Bad file name or number";
    case FILE_NOT_FOUND:
      return "File not found";
    case FILE_ALREADY_OPEN:
      return "File already open";
    case DEVICE_IO_ERROR:
      return "Device I/O error";
    case DISK_FULL:
      return "Disk full";
    case INPUT_PAST_END:
      return "Input past end of file";
    case BAD_FILE_NAME:
      return "Bad file name";
    case TOO_MANY_FILES:
      return "Too many files";
    case DEVICE_UNAVAILABLE:
      return "Device unavailable";
    case PERMISSION_DENIED:
      return "Permission denied";
    case DISK_NOT_READY:
      return "Disk not ready";
    case DISK_MEDIA_ERROR:
      return "Disk-media error";
    case PATH_FILE_ACCESS_ERROR:
      return "Path/File access error";
    case PATH_NOT_FOUND:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

FailurePlace FailurePlace::of(const CallSite& where) {
  // Only the file's own name counts, so that the place does not depend on the build folder.
  std::string_view file = where.file_name();
  // A path without a slash is kept whole; "src/run/a.cpp" becomes "a.cpp".
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a
  // The cast keeps bytes from 80h up from being sign-extended where char is signed, which would
  // change the hash.
  for (const char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  hash = (hash ^ where.column()) * 16777619u;
  // Folds the upper half into the lower: 12345678h gives segment 444Ch. The offset is the line
  // modulo 65536.
  return {static_cast<std::uint16_t>(hash ^ (hash >> 16)),
          static_cast<std::uint16_t>(where.line())};
}

std::string FailurePlace::text() const {
  // Four digits, a colon, four digits and the terminating null fill it exactly.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(segment),
                static_cast<unsigned>(offset));
  return text;
}

void fail_run(int number, const CallSite& where, FailedFile file) {
  throw RunError(number, FailurePlace::of(where), file);
}

void fail_run_at_line(int number, std::uint64_t line, std::string detail, const CallSite& where) {
  throw RunError(number, FailurePlace::of(where), FailedFile::input, line, std::move(detail));
}

void fail_run_at(int number, std::uint64_t offset, const CallSite& where) {
  throw RunError(number, FailurePlace::of(where), FailedFile::input, 0, {}, offset);
}

void break_run() {
  // RunBreak is unrelated to RunError, so a handler for RunError does not catch it.
  throw RunBreak{};
}

}  // namespace de103::run
