#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace de103::testing {

// A file system that hands every call on to another one: the base of the wrappers that change
// a few calls (a hung device, a stop signal, another root) and leave the rest as they are.
class ForwardingFileSystem : public platform::FileSystem {
 public:
  // `inner` may be a member of the wrapper, not made yet: it is only kept here.
  explicit ForwardingFileSystem(platform::FileSystem& inner) : inner_(inner) {}

  platform::PathStyle path_style() const override { return inner_.path_style(); }
  char current_drive() override { return inner_.current_drive(); }
  std::optional<std::string> current_directory(char drive) override {
    return inner_.current_directory(drive);
  }
  bool drive_exists(char letter) override { return inner_.drive_exists(letter); }
  platform::OpenResult open_read(std::string_view path) override { return inner_.open_read(path); }
  platform::OpenResult open_read_alias(std::string_view path, std::string_view long_name) override {
    return inner_.open_read_alias(path, long_name);
  }
  platform::OpenResult open_write(std::string_view path) override {
    return inner_.open_write(path);
  }
  platform::Refusal create_empty(std::string_view path) override {
    return inner_.create_empty(path);
  }
  platform::TransferResult read(platform::FileHandle handle, char* buffer,
                                std::size_t size) override {
    return inner_.read(handle, buffer, size);
  }
  platform::TransferResult write(platform::FileHandle handle, const char* data,
                                 std::size_t size) override {
    return inner_.write(handle, data, size);
  }
  platform::Refusal truncate(platform::FileHandle handle) override {
    return inner_.truncate(handle);
  }
  platform::Refusal close(platform::FileHandle handle) override { return inner_.close(handle); }
  bool transfers_on_any_thread() const override { return inner_.transfers_on_any_thread(); }
  bool positional_reads() const override { return inner_.positional_reads(); }
  platform::TransferResult read_at(platform::FileHandle handle, std::uint64_t offset, char* buffer,
                                   std::size_t size) override {
    return inner_.read_at(handle, offset, buffer, size);
  }
  std::optional<std::uint64_t> size_of(platform::FileHandle handle) override {
    return inner_.size_of(handle);
  }
  std::optional<platform::FileId> identity(std::string_view path) override {
    return inner_.identity(path);
  }
  std::optional<platform::FileId> identity(platform::FileHandle handle) override {
    return inner_.identity(handle);
  }

 private:
  platform::FileSystem& inner_;
};

}  // namespace de103::testing
