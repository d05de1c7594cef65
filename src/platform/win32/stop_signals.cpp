#include "platform/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/terminal.h"
#include "platform/win32/console_break.h"

namespace de103::platform {
namespace {

// What the console's control events stand for: the signal numbers of the C library, which
// RunSignal carries to the top.
int signal_of_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    default: return SIGTERM;  // the window closed, the user logged off, the system shuts down
  }
}

// A closed pipe has no signal here: SIGPIPE's number on the POSIX hosts, which no signal of the
// C library has, stands for it; the process then ends with the code a POSIX shell shows for it.
constexpr int CLOSED_PIPE = 13;
constexpr UINT CLOSED_PIPE_EXIT_CODE = 128 + CLOSED_PIPE;
static_assert(CLOSED_PIPE != SIGINT && CLOSED_PIPE != SIGBREAK && CLOSED_PIPE != SIGTERM);

// How long the system waits for a handler of the window's closing before it ends the process.
constexpr DWORD CLOSE_GRACE_MS = 4500;

// The handler runs on a thread of the system's: the receiver stands here while a StopSignals
// lives, with the run's own thread, whose host calls a stop cuts short.
std::atomic<StopRequests*> signal_requests{nullptr};
std::atomic<int> signal_waiting{0};
HANDLE run_thread = nullptr;
// Set when the run has ended, for a closing window to wait for.
HANDLE run_ended = nullptr;

BOOL WINAPI on_control_event(DWORD event) {
  // Ctrl+Break, or Ctrl+C, on a console whose keys the run reads is a key, not a stop.
  if (event == CTRL_BREAK_EVENT && console_takes_break()) return TRUE;
  if (event == CTRL_C_EVENT && console_takes_ctrl_c()) return TRUE;
  const int signal_number = signal_of_event(event);
  StopRequests* requests = signal_requests.load();
  if (requests == nullptr || signal_waiting.load() == signal_number) {
    restore_terminal_now();
    return FALSE;  // the system's own action: the process ends
  }
  signal_waiting.store(signal_number);
  requests->request_signal(signal_number);
  // A read or write that waits (a pipe, a slow device) comes back to see the request.
  if (run_thread != nullptr) ::CancelSynchronousIo(run_thread);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The process ends when the handler returns: the run closes its files first.
    if (run_ended != nullptr) ::WaitForSingleObject(run_ended, CLOSE_GRACE_MS);
  }
  return TRUE;
}

}  // namespace

StopSignals::StopSignals(StopRequests& requests) {
  signal_waiting.store(0);
  ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                    &run_thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  run_ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  signal_requests.store(&requests);
  ::SetConsoleCtrlHandler(on_control_event, TRUE);
}

StopSignals::~StopSignals() {
  signal_requests.store(nullptr);
  if (run_ended != nullptr) ::SetEvent(run_ended);
  ::SetConsoleCtrlHandler(on_control_event, FALSE);
  if (run_thread != nullptr) ::CloseHandle(run_thread);
  run_thread = nullptr;
}

int StopSignals::closed_pipe_signal() {
  return CLOSED_PIPE;
}

void StopSignals::end_process(int signal_number) {
  if (run_ended != nullptr) ::SetEvent(run_ended);
  // As a console program that a control event ends: STATUS_CONTROL_C_EXIT for Ctrl+C and
  // Ctrl+Break, 1 otherwise; a closed pipe as a POSIX shell shows SIGPIPE: 141.
  UINT code = signal_number == SIGINT || signal_number == SIGBREAK ? 0xC000013Au : 1u;
  if (signal_number == CLOSED_PIPE) code = CLOSED_PIPE_EXIT_CODE;
  ::ExitProcess(code);
}

}  // namespace de103::platform
