#pragma once

#include <memory>

#include "platform/file_system.h"

namespace de103::platform {

// The host's own file system, behind the DOS-style paths or, with PathStyle::host, behind the
// host's paths as they are given. Readers share the file with other readers and writers hold it
// alone, both without waiting, so that other tools see them; a conflict is a sharing violation.
//
// On POSIX hosts drive C: is the root of the host's tree, the DOS names are looked up in it
// without regard to case (a "~1" alias by the rule of host_lookup.h), and the locks are flock(2)
// locks. On Windows the drives, their current directories, the short names and the locks (share
// modes) are the system's own; a "~1" alias that the volume's short names do not take is looked
// up by the rule of short_names.h, as on POSIX; the names of devices (CON, NUL, COM1, ...) are
// refused.
class HostFileSystem final : public FileSystem {
 public:
  explicit HostFileSystem(PathStyle style = PathStyle::dos);
  ~HostFileSystem() override;
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;
  PathStyle path_style() const override { return style_; }

  char current_drive() override;
  std::optional<std::string> current_directory(char drive) override;
  bool drive_exists(char letter) override;

  OpenResult open_read(std::string_view path) override;
  OpenResult open_read_alias(std::string_view path, std::string_view long_name) override;
  OpenResult open_write(std::string_view path) override;
  Refusal create_empty(std::string_view path) override;

  TransferResult read(FileHandle handle, char* buffer, std::size_t size) override;
  TransferResult write(FileHandle handle, const char* data, std::size_t size) override;
  Refusal truncate(FileHandle handle) override;
  Refusal close(FileHandle handle) override;
  // Each transfer is one system call on its own descriptor or handle. Threads for them pay only
  // where the process runs on more than one processor: set_transfer_threads(false) keeps every
  // transfer on the thread that asks for it.
  bool transfers_on_any_thread() const override { return transfer_threads_; }
  void set_transfer_threads(bool allowed) { transfer_threads_ = allowed; }
  bool positional_reads() const override { return true; }
  TransferResult read_at(FileHandle handle, std::uint64_t offset, char* buffer,
                         std::size_t size) override;
  std::optional<std::uint64_t> size_of(FileHandle handle) override;
  std::optional<FileId> identity(std::string_view path) override;
  std::optional<FileId> identity(FileHandle handle) override;
  bool dangling_link(std::string_view path) override;

 private:
  // What the back end keeps of its open files beside their handles.
  struct OpenFiles;

  PathStyle style_;
  bool transfer_threads_ = true;
  std::unique_ptr<OpenFiles> open_files_;
};

}  // namespace de103::platform
