#pragma once

// A fresh folder in the system's temporary folder for a test of the real Win32 file system,
// removed with everything in it at the end; the working directory and the environment's
// directory of its drive go back as they were.

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/win32/wide_text.h"

namespace de103::platform {

class HostFolder {
 public:
  HostFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD size = ::GetTempPathW(MAX_PATH + 1, temp);
    if (size == 0 || size > MAX_PATH) throw std::runtime_error("no temporary folder");
    static std::atomic<unsigned> made{0};
    for (;;) {
      folder_ = std::wstring(temp, size) + L"de103-host-" +
                std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(made++);
      if (::CreateDirectoryW(folder_.c_str(), nullptr)) break;
      if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("no fresh folder");
    }
    // GetTempPathW may give a short name: the folder as the system names it.
    const DWORD needed = ::GetLongPathNameW(folder_.c_str(), nullptr, 0);
    std::wstring long_name(needed, L'\0');
    if (needed > 0 && ::GetLongPathNameW(folder_.c_str(), long_name.data(), needed) + 1 == needed) {
      long_name.pop_back();
      folder_ = long_name;
    }
    const DWORD current = ::GetCurrentDirectoryW(0, nullptr);
    previous_.resize(current);
    previous_.resize(::GetCurrentDirectoryW(current, previous_.data()));
  }
  ~HostFolder() {
    ::SetCurrentDirectoryW(previous_.c_str());
    if (drive_variable_) {
      ::SetEnvironmentVariableW(drive_variable_->c_str(),
                                drive_directory_ ? drive_directory_->c_str() : nullptr);
    }
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder_), ignored);
  }
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

  // The folder's path "X:\...", and that of an entry in it ("name" or "sub\name").
  const std::wstring& wide() const { return folder_; }
  std::wstring wide(const std::wstring& relative) const { return folder_ + L"\\" + relative; }
  // The folder's drive letter, upper case.
  char drive() const {
    const wchar_t letter = folder_[0];
    return static_cast<char>(letter >= L'a' ? letter - L'a' + L'A' : letter);
  }
  // The DOS path (code page 437) of the folder followed by `rest` ("\NAME" or ""); nullopt when
  // the folder's path has characters that code page 437 lacks.
  std::optional<std::string> dos_or_none(const std::string& rest = "") const {
    const std::optional<std::string> folder = exact_dos_of_wide(folder_);
    if (!folder) return std::nullopt;
    return *folder + rest;
  }
  std::string dos(const std::string& rest = "") const { return dos_or_none(rest).value(); }

  // Sets the current directory of a drive that is not the current one, as cmd.exe keeps it in
  // the environment ("=X:"); once for a folder.
  void set_drive_directory(char drive, const std::wstring& directory) {
    drive_variable_ = std::wstring{L'=', static_cast<wchar_t>(drive), L':'};
    wchar_t old[MAX_PATH + 1];
    const DWORD size = ::GetEnvironmentVariableW(drive_variable_->c_str(), old, MAX_PATH + 1);
    if (size > 0 && size <= MAX_PATH) drive_directory_ = std::wstring(old, size);
    ::SetEnvironmentVariableW(drive_variable_->c_str(), directory.c_str());
  }

  void file(const std::wstring& relative, const std::string& bytes = "") const {
    std::ofstream out(std::filesystem::path(wide(relative)), std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write a file");
  }
  void folder(const std::wstring& relative) const {
    std::filesystem::create_directories(std::filesystem::path(wide(relative)));
  }
  std::optional<std::string> contents(const std::wstring& relative) const {
    std::ifstream in(std::filesystem::path(wide(relative)), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::wstring folder_;
  std::wstring previous_;
  std::optional<std::wstring> drive_variable_;
  std::optional<std::wstring> drive_directory_;
};

}  // namespace de103::platform
