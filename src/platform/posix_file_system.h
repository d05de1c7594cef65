#pragma once

#include "platform/file_system.h"
#include "platform/host_lookup.h"

namespace de103::platform {

// The host's own file system, behind the DOS-style paths or, with PathStyle::host, behind the
// host's paths as they are given. Readers take a shared flock(2) and writers an exclusive one,
// both without waiting, so that other tools see them; a conflict is a sharing violation.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(PathStyle style = PathStyle::dos) : style_(style) {}
  PathStyle path_style() const override { return style_; }

  std::optional<std::string> current_directory() override;
  bool drive_exists(char letter) override { return letter == 'C'; }

  OpenResult open_read(std::string_view path) override;
  OpenResult open_read_alias(std::string_view path, std::string_view long_name) override;
  OpenResult open_write(std::string_view path) override;
  Refusal create_empty(std::string_view path) override;

  TransferResult read(FileHandle handle, char* buffer, std::size_t size) override;
  TransferResult write(FileHandle handle, const char* data, std::size_t size) override;
  Refusal truncate(FileHandle handle) override;
  Refusal close(FileHandle handle) override;
  // Each transfer is one system call on its own descriptor.
  bool transfers_on_any_thread() const override { return true; }
  bool positional_reads() const override { return true; }
  TransferResult read_at(FileHandle handle, std::uint64_t offset, char* buffer,
                         std::size_t size) override;
  std::optional<std::uint64_t> size_of(FileHandle handle) override;
  std::optional<FileId> identity(std::string_view path) override;
  std::optional<FileId> identity(FileHandle handle) override;

 private:
  // Where a path of this file system's style lands on the host.
  HostLocation locate_path(std::string_view path, std::string_view long_name = {}) const;

  PathStyle style_;
};

// The refusal kind of an errno value.
Refusal refusal_of_errno(int error);

}  // namespace de103::platform
