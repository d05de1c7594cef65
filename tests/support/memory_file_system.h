#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace de103::testing {

// A file system in memory, keyed by the normalised path exactly as the text layer hands it
// over. It records what happened and can be told to refuse.
class MemoryFileSystem final : public platform::FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::string current = "\\";
  std::optional<std::string> current_override;  // set to make current_directory() fail
  bool current_fails = false;

  // Refusals on demand.
  std::map<std::string, platform::Refusal> open_refusals;
  // Refusals of create_empty by path; the file is then not created.
  std::map<std::string, platform::Refusal> create_refusals;
  platform::Refusal read_refusal = platform::Refusal::none;
  platform::Refusal write_refusal = platform::Refusal::none;
  platform::Refusal close_refusal = platform::Refusal::none;
  // Total bytes the disk still takes across all writes; unlimited when unset.
  std::optional<std::size_t> disk_room;

  // What happened, in order: "open_read PATH", "write N", "truncate", "close", ...
  std::vector<std::string> log;
  std::vector<std::size_t> write_sizes;
  std::vector<std::size_t> read_sizes;

  // With PathStyle::host the paths are the names as the command line gives them.
  platform::PathStyle style = platform::PathStyle::dos;

  platform::PathStyle path_style() const override { return style; }
  std::optional<std::string> current_directory() override;
  bool drive_exists(char letter) override { return letter == 'C'; }
  platform::OpenResult open_read(std::string_view path) override;
  platform::OpenResult open_write(std::string_view path) override;
  platform::Refusal create_empty(std::string_view path) override;
  platform::TransferResult read(platform::FileHandle handle, char* buffer,
                                std::size_t size) override;
  platform::TransferResult write(platform::FileHandle handle, const char* data,
                                 std::size_t size) override;
  platform::Refusal truncate(platform::FileHandle handle) override;
  platform::Refusal close(platform::FileHandle handle) override;

  std::optional<platform::FileId> identity(std::string_view path) override;
  std::optional<platform::FileId> identity(platform::FileHandle handle) override;

  // Second names of a file, as a hard link gives them: path -> the path of the file it reaches.
  std::map<std::string, std::string> links;

  std::size_t open_count() const { return handles_.size(); }

 private:
  struct Open {
    std::string path;
    std::size_t position = 0;
  };
  platform::OpenResult open(std::string_view path, const char* what);
  std::map<platform::FileHandle, Open> handles_;
  platform::FileHandle next_handle_ = 3;
};

}  // namespace de103::testing
