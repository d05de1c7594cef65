/*
 * Reads, waits on and writes the process's standard streams through Win32 handles, which are
 * looked up anew on each call. read_byte and wait_readable share the buffer marks position_ and
 * filled_ and the flag ended_. Reads and writes that a stop request cancels call the interrupt
 * callback, if there is one, and are then tried again.
 */
#include "platform/standard_streams.h"

#include <windows.h>

#include "platform/win32/handles.h"

namespace de103::platform {
namespace {

constexpr DWORD PIPE_POLL_MS = 10;

// GetConsoleMode succeeds only on a console handle, which sets a console apart from other
// character devices such as NUL.
bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return valid_handle(handle) && ::GetConsoleMode(handle, &mode);
}

}  // namespace

std::optional<unsigned char> StandardInput::read_byte() {
  if (position_ == filled_) {
    if (ended_) return std::nullopt;
    // Without a buffer each read asks for a single byte, so nothing beyond the byte returned is
    // taken from the input.
    unsigned char* const buffer = buffer_ ? buffer_.get() : &single_byte_;
    const HANDLE input = standard_handle(STANDARD_INPUT);
    DWORD got = 0;
    for (;;) {
      if (::ReadFile(input, buffer, buffer_ ? DWORD{CAPACITY} : DWORD{1}, &got, nullptr)) break;
      // A stop request cuts a read that waits short (see stop_signals.cpp); any other refusal, a
      // pipe whose writer has gone among them, ends the input.
      if (::GetLastError() != ERROR_OPERATION_ABORTED) {
        got = 0;
        break;
      }
      if (on_interrupt_) on_interrupt_();
    }
    if (got == 0) {
      // The end is final: later calls return nullopt without reading again, even from a console
      // that could give more.
      ended_ = true;
      return std::nullopt;
    }
    filled_ = got;
    position_ = 0;
  }
  return (buffer_ ? buffer_.get() : &single_byte_)[position_++];
}

bool StandardInput::wait_readable(int timeout_ms) {
  // An ended input counts as readable, since read_byte answers at once.
  if (position_ < filled_ || ended_) return true;
  const HANDLE input = standard_handle(STANDARD_INPUT);
  if (::GetFileType(input) != FILE_TYPE_PIPE) return true;
  // A pipe tells what waits in it, and that its writer has gone, only when asked.
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  for (;;) {
    DWORD waiting = 0;
    // A failed peek also returns true, so that the caller goes on to read_byte and meets the end
    // there.
    if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0) {
      return true;
    }
    // The sign is tested first: a timeout of -1 wraps the deadline to one tick before the start,
    // yet means waiting without limit. A timeout of 0 peeks once.
    if (timeout_ms >= 0 && ::GetTickCount64() >= deadline) return false;
    ::Sleep(PIPE_POLL_MS);
  }
}

void StandardInput::discard_waiting() {
  // Only a keyboard has a queue to empty: the bytes of a redirected input are all answers.
  const HANDLE input = standard_handle(STANDARD_INPUT);
  if (!is_console(input)) return;
  ::FlushConsoleInputBuffer(input);
  // Bytes already buffered were typed earlier too, so they go with the console's queue.
  position_ = filled_;
}

bool write_all(int fd, std::string_view bytes, const std::function<void()>& on_interrupt) {
  const HANDLE output = standard_handle(fd);
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!::WriteFile(output, bytes.data(), transfer_size(bytes.size()), &put, nullptr)) {
      if (::GetLastError() == ERROR_OPERATION_ABORTED) {
        if (on_interrupt) on_interrupt();
        continue;
      }
      return false;
    }
    // A write that succeeds without taking a byte would otherwise repeat forever.
    if (put == 0) return false;
    bytes.remove_prefix(put);
  }
  return true;
}

bool StandardOutput::write(std::string_view bytes) {
  return write_all(STANDARD_OUTPUT, bytes, on_interrupt_);
}

bool StandardError::write(std::string_view bytes) { return write_all(STANDARD_ERROR, bytes); }

// Puts NUL in place of each missing stream, so later reads find an end and writes succeed; only a
// missing output or error is reported.
ClosedStreams hold_closed_standard_streams() {
  ClosedStreams closed;
  for (int stream = STANDARD_INPUT; stream <= STANDARD_ERROR; ++stream) {
    const HANDLE handle = standard_handle(stream);
    if (valid_handle(handle)) continue;
    if (stream == STANDARD_OUTPUT) closed.output = true;
    if (stream == STANDARD_ERROR) closed.error = true;
    const HANDLE null_device =
        ::CreateFileW(L"NUL", stream == STANDARD_INPUT ? GENERIC_READ : GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ::SetStdHandle(stream == STANDARD_INPUT    ? STD_INPUT_HANDLE
                   : stream == STANDARD_OUTPUT ? STD_OUTPUT_HANDLE
                                               : STD_ERROR_HANDLE,
                   null_device);
  }
  return closed;
}

bool is_terminal(int fd) { return is_console(standard_handle(fd)); }

}  // namespace de103::platform
