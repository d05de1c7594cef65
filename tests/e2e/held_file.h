#pragma once

#include <filesystem>
#include <memory>

namespace de103::e2e {

// A file that another program holds against every other user for as long as this lives: an
// exclusive flock(2) lock on POSIX hosts, a handle open without sharing on Windows.
class HeldFile {
 public:
  virtual ~HeldFile() = default;
};

// nullptr when the file cannot be held.
std::unique_ptr<HeldFile> hold_file(const std::filesystem::path& path);

}  // namespace de103::e2e
