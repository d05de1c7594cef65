#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace de103::bench {

// A file system for the micro-benchmarks: every path reads the same text from memory, and
// what is written is counted and dropped, so that only the text layer's own work is timed.
class BenchFileSystem final : public platform::FileSystem {
 public:
  std::string input;
  std::size_t written = 0;

  std::optional<std::string> current_directory(char) override { return "\\"; }
  bool drive_exists(char letter) override { return letter == 'C'; }
  platform::OpenResult open_read(std::string_view) override {
    position_ = 0;
    return {3, platform::Refusal::none};
  }
  platform::OpenResult open_write(std::string_view) override {
    return {4, platform::Refusal::none};
  }
  platform::Refusal create_empty(std::string_view) override { return platform::Refusal::none; }
  platform::TransferResult read(platform::FileHandle, char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, input.size() - position_);
    std::memcpy(buffer, input.data() + position_, count);
    position_ += count;
    return {count, platform::Refusal::none};
  }
  platform::TransferResult write(platform::FileHandle, const char*, std::size_t size) override {
    written += size;
    return {size, platform::Refusal::none};
  }
  platform::Refusal truncate(platform::FileHandle) override { return platform::Refusal::none; }
  platform::Refusal close(platform::FileHandle) override { return platform::Refusal::none; }
  // No two names reach the same file here, so no report name is refused for its input.
  std::optional<platform::FileId> identity(std::string_view) override { return std::nullopt; }
  std::optional<platform::FileId> identity(platform::FileHandle) override { return std::nullopt; }

 private:
  std::size_t position_ = 0;
};

}  // namespace de103::bench
