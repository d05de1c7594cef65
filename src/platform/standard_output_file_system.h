#pragma once

#include <optional>
#include <set>
#include <string_view>

#include "platform/file_system.h"

namespace de103::platform {

// `inner`, a file system whose handles are the host's file descriptors (HostFileSystem), with
// a few paths more: STANDARD_OUTPUT_PATH names the process's standard output, whatever it is (a
// pipe, a terminal, a file), and on POSIX hosts so do /dev/fd/1, and /dev/stderr and /dev/fd/2
// its standard error. Opened for writing such a stream is a copy of its descriptor, without a
// lock; nothing is ever cut from it, since a pipe or a terminal has nothing to cut and a file
// that it was redirected to keeps what stands in front of the bytes written (as ">>" asks); and
// its identity is that of the file behind the descriptor, so that a stream redirected onto a
// file that is open already is known as that file.
class StandardOutputFileSystem final : public FileSystem {
 public:
  static constexpr std::string_view STANDARD_OUTPUT_PATH = "/dev/stdout";

  // The standard stream (STANDARD_OUTPUT or STANDARD_ERROR) that `path` names, if any.
  static std::optional<int> stream_of(std::string_view path);

  // `output_closed`, `error_closed`: the process began with descriptor 1, or 2, closed
  // (hold_closed_standard_streams has put /dev/null there since); that stream is then no file
  // to write.
  explicit StandardOutputFileSystem(FileSystem& inner, bool output_closed = false,
                                    bool error_closed = false)
      : inner_(inner), output_closed_(output_closed), error_closed_(error_closed) {}

  PathStyle path_style() const override { return inner_.path_style(); }
  char current_drive() override { return inner_.current_drive(); }
  std::optional<std::string> current_directory(char drive) override {
    return inner_.current_directory(drive);
  }
  bool drive_exists(char letter) override { return inner_.drive_exists(letter); }

  OpenResult open_read(std::string_view path) override { return inner_.open_read(path); }
  OpenResult open_write(std::string_view path) override;
  Refusal create_empty(std::string_view path) override;

  TransferResult read(FileHandle handle, char* buffer, std::size_t size) override {
    return inner_.read(handle, buffer, size);
  }
  TransferResult write(FileHandle handle, const char* data, std::size_t size) override {
    return inner_.write(handle, data, size);
  }
  Refusal truncate(FileHandle handle) override;
  Refusal close(FileHandle handle) override;

  bool transfers_on_any_thread() const override { return inner_.transfers_on_any_thread(); }
  bool positional_reads() const override { return inner_.positional_reads(); }
  TransferResult read_at(FileHandle handle, std::uint64_t offset, char* buffer,
                         std::size_t size) override {
    return inner_.read_at(handle, offset, buffer, size);
  }
  std::optional<std::uint64_t> size_of(FileHandle handle) override {
    return inner_.size_of(handle);
  }

  std::optional<FileId> identity(std::string_view path) override;
  std::optional<FileId> identity(FileHandle handle) override { return inner_.identity(handle); }
  bool dangling_link(std::string_view path) override { return inner_.dangling_link(path); }

 private:
  // Whether the process began without `stream`.
  bool closed(int stream) const;

  FileSystem& inner_;
  bool output_closed_;
  bool error_closed_;
  std::set<FileHandle> copies_;  // the open copies of descriptor 1
};

}  // namespace de103::platform
