#include "e2e/process_runner.h"

#include <windows.h>

#include <stdexcept>
#include <thread>

namespace de103::e2e {
namespace {

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + " failed with error " +
                           std::to_string(::GetLastError()));
}

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), needed);
  return text;
}

// One argument as the C runtime's parser takes it back: in quotes, with the backslashes in
// front of a quote (and in front of the closing quote) doubled.
void append_argument(std::wstring& line, const std::wstring& argument) {
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

struct Pipe {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
};

// A pipe whose `child_end` the child inherits; the other end stays the parent's alone.
Pipe make_pipe(bool child_reads) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  Pipe pipe;
  if (!::CreatePipe(&pipe.read_end, &pipe.write_end, &inherited, 0)) fail("CreatePipe");
  ::SetHandleInformation(child_reads ? pipe.write_end : pipe.read_end, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

void close_handle(HANDLE& handle) {
  if (handle != nullptr) ::CloseHandle(handle);
  handle = nullptr;
}

void read_all(HANDLE from, std::string& into) {
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}

}  // namespace

RunResult run_program(const std::string& program, const std::filesystem::path& working_dir,
                      std::string_view input, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeout) {
  std::wstring line;
  append_argument(line, wide(program));
  for (const std::string& argument : arguments) {
    line += L' ';
    append_argument(line, wide(argument));
  }

  Pipe in = make_pipe(true);
  Pipe out = make_pipe(false);
  Pipe err = make_pipe(false);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.read_end;
  startup.hStdOutput = out.write_end;
  startup.hStdError = err.write_end;
  PROCESS_INFORMATION process{};
  const std::wstring program_path = wide(program);
  const std::wstring folder = working_dir.wstring();
  // Without a console of its own, as a program whose streams are all redirected runs from a
  // script. Under a busy wine the start now and then fails with an internal error that the
  // program never saw: it is tried again, twice at most.
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessW(program_path.c_str(), line.data(), nullptr, nullptr, TRUE,
                         DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, folder.c_str(),
                         &startup, &process)) {
      break;
    }
    if (::GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) fail("CreateProcessW");
  }
  close_handle(process.hThread);
  close_handle(in.read_end);
  close_handle(out.write_end);
  close_handle(err.write_end);

  RunResult result;
  std::thread writer([&] {
    std::string_view rest = input;
    while (!rest.empty()) {
      DWORD put = 0;
      if (!::WriteFile(in.write_end, rest.data(), static_cast<DWORD>(rest.size()), &put, nullptr)) {
        break;  // the child has closed its input: the rest is not read
      }
      rest.remove_prefix(put);
    }
    close_handle(in.write_end);
  });
  std::thread out_reader([&] { read_all(out.read_end, result.out); });
  std::thread err_reader([&] { read_all(err.read_end, result.err); });

  if (::WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout.count())) ==
      WAIT_TIMEOUT) {
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    result.timed_out = true;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  result.exit_code = static_cast<int>(code);
  close_handle(process.hProcess);
  writer.join();
  out_reader.join();
  err_reader.join();
  close_handle(out.read_end);
  close_handle(err.read_end);
  return result;
}

}  // namespace de103::e2e
