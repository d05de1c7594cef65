/*
 * Serves file calls from a map of path to bytes, so a test can set up contents and refusals and
 * then look at what was asked. Opening resolves a link, checks for a refusal and hands out a
 * handle that pairs the path with its own position. Reads and writes go through that handle to the
 * shared bytes, so handles on one file see each other's changes.
 */
#include "support/memory_file_system.h"

#include <algorithm>

namespace de103::testing {

using platform::Refusal;

std::optional<std::string> MemoryFileSystem::current_directory() {
  if (current_fails) return std::nullopt;
  return current;
}

platform::OpenResult MemoryFileSystem::open(std::string_view path, const char* what) {
  // Logged before any check, under the name the caller gave, so refused opens and link names show
  // up too.
  log.push_back(std::string(what) + " " + std::string(path));
  std::string key(path);
  // One hop only, and before the refusal lookup: a refusal must be set under the file's own path,
  // not the link's.
  if (auto link = links.find(key); link != links.end()) key = link->second;
  if (auto refusal = open_refusals.find(key); refusal != open_refusals.end()) {
    return {-1, refusal->second};
  }
  if (files.count(key) == 0) return {-1, Refusal::file_not_found};
  const platform::FileHandle handle = next_handle_++;
  handles_[handle] = Open{key, 0};
  return {handle, Refusal::none};
}

platform::OpenResult MemoryFileSystem::open_read(std::string_view path) {
  return open(path, "open_read");
}

platform::OpenResult MemoryFileSystem::open_write(std::string_view path) {
  return open(path, "open_write");
}

Refusal MemoryFileSystem::create_empty(std::string_view path) {
  log.push_back("create " + std::string(path));
  if (auto refusal = create_refusals.find(std::string(path)); refusal != create_refusals.end()) {
    return refusal->second;
  }
  // Makes an empty entry if there is none; an existing file keeps its bytes.
  files[std::string(path)];
  return Refusal::none;
}

platform::TransferResult MemoryFileSystem::read(platform::FileHandle handle, char* buffer,
                                                std::size_t size) {
  read_sizes.push_back(size);
  if (read_refusal != Refusal::none) return {0, read_refusal};
  Open& open = handles_.at(handle);
  const std::string& content = files[open.path];
  // Clamped to the bytes left, so a read at the end gives 0 bytes with no refusal.
  const std::size_t count =
      std::min(size, content.size() - std::min(open.position, content.size()));
  std::copy_n(content.data() + open.position, count, buffer);
  open.position += count;
  return {count, Refusal::none};
}

platform::TransferResult MemoryFileSystem::write(platform::FileHandle handle, const char* data,
                                                 std::size_t size) {
  log.push_back("write " + std::to_string(size));
  write_sizes.push_back(size);
  if (write_refusal != Refusal::none) return {0, write_refusal};
  std::size_t count = size;
  if (disk_room) {
    // With room for 10 bytes, writes of 8 and 5 store 8 and 2, and the second reports disk_full.
    count = std::min(size, *disk_room);
    *disk_room -= count;
  }
  Open& open = handles_.at(handle);
  std::string& content = files[open.path];
  // Overwrites, then extends: 5 bytes at position 4 of a 6-byte file replace 2 and leave 9.
  content.replace(open.position, std::min(count, content.size() - open.position), data, count);
  open.position += count;
  return {count, count < size ? Refusal::disk_full : Refusal::none};
}

Refusal MemoryFileSystem::truncate(platform::FileHandle handle) {
  log.push_back("truncate");
  Open& open = handles_.at(handle);
  files[open.path].clear();
  open.position = 0;
  return Refusal::none;
}

Refusal MemoryFileSystem::close(platform::FileHandle handle) {
  log.push_back("close");
  // The handle goes even when close_refusal is set, so open_count() still drops.
  handles_.erase(handle);
  return close_refusal;
}

std::optional<platform::FileId> MemoryFileSystem::identity(std::string_view path) {
  std::string key(path);
  if (auto link = links.find(key); link != links.end()) key = link->second;
  if (files.count(key) == 0) return std::nullopt;
  // Hashes the resolved path, so a link and its file compare equal.
  return platform::FileId{0, std::hash<std::string>{}(key)};
}

std::optional<platform::FileId> MemoryFileSystem::identity(platform::FileHandle handle) {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return std::nullopt;
  return identity(open->second.path);
}

}  // namespace de103::testing
