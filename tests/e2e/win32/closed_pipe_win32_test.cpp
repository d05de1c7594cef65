// The built program writing its report to a pipe whose reading end is closed before it starts.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "e2e/e2e_support.h"

namespace de103::e2e {
namespace {

// What a POSIX shell shows for a program that SIGPIPE ended, which a closed pipe ends with here.
constexpr DWORD CLOSED_PIPE_EXIT_CODE = 141;

// The exit code and standard error of `command_line`, run in `dir` with its standard output a
// pipe that nobody reads.
std::pair<DWORD, std::string> run_into_a_closed_pipe(const TempDir& dir,
                                                     std::wstring command_line) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  EXPECT_TRUE(::CreatePipe(&out_read, &out_write, &inherited, 0));
  EXPECT_TRUE(::CreatePipe(&err_read, &err_write, &inherited, 0));
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  ::CloseHandle(out_read);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const std::wstring folder = dir.path().wstring();
  const BOOL started = ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr,
                                        folder.c_str(), &startup, &process);
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  std::string err;
  DWORD code = 0;
  if (started) {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(err_read, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      err.append(buffer, got);
    }
    ::WaitForSingleObject(process.hProcess, 20000);
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(err_read);
  EXPECT_TRUE(started) << ::GetLastError();
  return {code, err};
}

TEST(ReportOption, DashIntoAPipeThatNobodyReadsEndsTheRunWithoutAMessage) {
  TempDir dir;
  dir.write("zk.csv", example_input());
  const std::string binary = DE103_BINARY;
  const std::wstring command_line =
      L"\"" + std::wstring(binary.begin(), binary.end()) + L"\" -o - zk.csv";

  const auto [code, err] = run_into_a_closed_pipe(dir, command_line);

  EXPECT_EQ(code, CLOSED_PIPE_EXIT_CODE) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(snapshot(dir), (Snapshot{{"zk.csv", example_input()}}));
}

}  // namespace
}  // namespace de103::e2e
