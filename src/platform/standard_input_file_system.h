#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/file_system.h"

namespace de103::platform {

// `inner` with one path more: STANDARD_INPUT_PATH names the process's standard input, as a
// file that can be read several times over. A regular file on the standard input is read in
// place, from where the standard input stands at the start; anything else (a pipe, a terminal,
// a device) is first copied, by prepare(), into a temporary file that no name reaches (mode
// 0600, in TMPDIR, else /tmp; the user's temporary folder on Windows), which goes when this
// goes. Each opening of the path is a handle of its own on that file, with a position of its
// own; the handles are this file system's, not the inner one's.
class StandardInputFileSystem final : public FileSystem {
 public:
  static constexpr std::string_view STANDARD_INPUT_PATH = "/dev/stdin";

  // What stopped prepare(): a refused read of the standard input, or a refused creation of the
  // temporary file or write to it.
  struct Prepared {
    enum class Step { read, create, write };
    Refusal refusal = Refusal::none;
    Step step = Step::read;
  };

  explicit StandardInputFileSystem(FileSystem& inner);
  ~StandardInputFileSystem() override;
  StandardInputFileSystem(const StandardInputFileSystem&) = delete;
  StandardInputFileSystem& operator=(const StandardInputFileSystem&) = delete;

  // Makes the standard input a file to read, once; later calls tell the first one's result.
  // `on_interrupt` is called when a signal cuts a read or write short, before it is made again,
  // and may throw to end the copying.
  Prepared prepare(const std::function<void()>& on_interrupt);

  PathStyle path_style() const override { return inner_.path_style(); }
  char current_drive() override { return inner_.current_drive(); }
  std::optional<std::string> current_directory(char drive) override {
    return inner_.current_directory(drive);
  }
  bool drive_exists(char letter) override { return inner_.drive_exists(letter); }

  // STANDARD_INPUT_PATH before prepare() succeeded is a file that is not found.
  OpenResult open_read(std::string_view path) override;
  OpenResult open_read_alias(std::string_view path, std::string_view long_name) override {
    return path == STANDARD_INPUT_PATH ? open_read(path) : inner_.open_read_alias(path, long_name);
  }
  OpenResult open_write(std::string_view path) override {
    return path == STANDARD_INPUT_PATH ? OpenResult{-1, Refusal::access_denied}
                                       : inner_.open_write(path);
  }
  Refusal create_empty(std::string_view path) override {
    return path == STANDARD_INPUT_PATH ? Refusal::access_denied : inner_.create_empty(path);
  }

  TransferResult read(FileHandle handle, char* buffer, std::size_t size) override;
  TransferResult write(FileHandle handle, const char* data, std::size_t size) override {
    return inner_.write(handle, data, size);
  }
  Refusal truncate(FileHandle handle) override { return inner_.truncate(handle); }
  Refusal close(FileHandle handle) override;

  bool transfers_on_any_thread() const override { return inner_.transfers_on_any_thread(); }
  bool positional_reads() const override { return inner_.positional_reads(); }
  TransferResult read_at(FileHandle handle, std::uint64_t offset, char* buffer,
                         std::size_t size) override;
  std::optional<std::uint64_t> size_of(FileHandle handle) override;

  std::optional<FileId> identity(std::string_view path) override;
  std::optional<FileId> identity(FileHandle handle) override;
  bool dangling_link(std::string_view path) override { return inner_.dangling_link(path); }

 private:
  // The host's side: the file read (the standard input's own, or the copy) and the handles.
  struct Host;
  bool owns(FileHandle handle);

  FileSystem& inner_;
  std::unique_ptr<Host> host_;
  bool prepared_ = false;
  Prepared result_;
  std::mutex mutex_;  // for the handles' positions, which transfer threads move
  std::map<FileHandle, std::uint64_t> positions_;
};

}  // namespace de103::platform
