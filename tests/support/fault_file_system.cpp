/*
 * Plays a disk out of maps: an open turns a path into the key of the file it reaches and hands out
 * a handle, and plain reads and writes move that handle's own position through the key's bytes. A
 * read passes the standing fault first, then the one-time fault, and copy_out gets the bound those
 * two left. Opens and writes are counted before a fault may refuse them. The helpers that check
 * faults and copy bytes take no lock and rely on their caller holding it.
 */
#include "support/fault_file_system.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace de103::testing {

using platform::Refusal;

// The variable's presence is enough; its value is not looked at.
bool FaultFileSystem::threads_from_environment() {
  return std::getenv("DE103_FAULTS_ON_THREADS") != nullptr;
}

std::vector<std::thread::id> FaultFileSystem::read_threads() {
  const std::lock_guard lock(mutex_);
  return read_threads_;
}

std::vector<std::thread::id> FaultFileSystem::write_threads() {
  const std::lock_guard lock(mutex_);
  return write_threads_;
}

std::optional<std::string> FaultFileSystem::current_directory(char) {
  const std::lock_guard lock(mutex_);
  if (current_fails) return std::nullopt;
  return current;
}

// Follows one link and no further; a path without a link is its own key.
std::string FaultFileSystem::reached(std::string_view path) const {
  std::string key(path);
  if (const auto link = links.find(key); link != links.end()) key = link->second;
  return key;
}

platform::OpenResult FaultFileSystem::open(std::string_view path, bool writing) {
  const std::lock_guard lock(mutex_);
  log.push_back(std::string(writing ? "open_write " : "open_read ") + std::string(path));
  const std::string key = reached(path);
  // Counted per file reached and mode before anything can refuse, so a refused open uses up its
  // number: with a fault on opening 1, the retry is opening 2 and gets past it.
  const int opening = ++openings_[{key, writing}];
  for (const OpenFault& fault : open_faults) {
    // The fault's path is followed too, so a fault set on one name of a file also hits an open by
    // its other name.
    if (fault.writing == writing && reached(fault.path) == key &&
        (fault.opening == EVERY_OPENING || fault.opening == opening)) {
      return {-1, fault.refusal};
    }
  }
  // An open for writing creates nothing, so a new file needs create_empty first, and old content
  // stays until truncate.
  if (!exists(key)) return {-1, Refusal::file_not_found};
  if (writing && generated.count(key) != 0) return {-1, Refusal::access_denied};
  const platform::FileHandle handle = next_handle_++;
  handles_[handle] = Open{key, writing, opening, 0};
  return {handle, Refusal::none};
}

platform::OpenResult FaultFileSystem::open_read(std::string_view path) {
  return open(path, false);
}

platform::OpenResult FaultFileSystem::open_write(std::string_view path) {
  return open(path, true);
}

Refusal FaultFileSystem::create_empty(std::string_view path) {
  const std::lock_guard lock(mutex_);
  log.push_back("create " + std::string(path));
  // Looked up by the path as given, with no link followed, unlike the open faults.
  if (const auto fault = create_faults.find(std::string(path)); fault != create_faults.end()) {
    return fault->second;
  }
  // The subscript adds an empty entry only where there is none; a file already there keeps its
  // bytes.
  if (!created_file_vanishes) files[reached(path)];
  return Refusal::none;
}

std::uint64_t FaultFileSystem::file_size(const std::string& key) const {
  if (const auto file = generated.find(key); file != generated.end()) return file->second.size;
  const auto file = files.find(key);
  return file == files.end() ? 0 : file->second.size();
}

std::optional<platform::TransferResult> FaultFileSystem::refused_read(const Open& open,
                                                                      std::uint64_t position,
                                                                      std::uint64_t& end) const {
  // The largest value means no bound. With `from` at 100, a read at 80 leaves `end` at 100 and may
  // deliver 20 bytes; the next, at 100, is refused.
  end = std::numeric_limits<std::uint64_t>::max();
  if (read_fault && reached(read_fault->path) == open.path &&
      (read_fault->opening == EVERY_OPENING || read_fault->opening == open.opening)) {
    if (position >= read_fault->from) return platform::TransferResult{0, read_fault->refusal};
    end = read_fault->from;
  }
  return std::nullopt;
}

bool FaultFileSystem::refused_once(Open& open, std::uint64_t position, std::size_t size,
                                   std::uint64_t& end) {
  if (!one_time_read_fault) return false;
  const OneTimeReadFault& fault = *one_time_read_fault;
  // With each_opening the handle's own flag decides, otherwise the one shared by all handles. Once
  // it is set, a retry at the same position gets its bytes.
  if (fault.each_opening ? open.met_one_time_fault : one_time_read_fault_met) return false;
  if (reached(fault.path) != open.path ||
      (fault.opening != EVERY_OPENING && fault.opening != open.opening)) {
    return false;
  }
  bool met;
  if (fault.cut) {
    // With byte 10, a read of 8 at position 4 is cut to 6 bytes and the next, at 10, is refused.
    // The file's length plays no part, so the fault can also hit the read that would find the end.
    met = position == fault.byte;
    if (!met && position < fault.byte) end = std::min(end, fault.byte);
  } else {
    const std::uint64_t length = file_size(open.path);
    // Where the read would stop after the chunk limit and the file's length. In a long file, 4
    // bytes from position 8 stop at 12 and so cover byte 10; a read at or past the file's end
    // covers nothing.
    const std::uint64_t read_end =
        std::min(position + std::min<std::uint64_t>(size, read_chunk), length);
    met = position <= fault.byte && fault.byte < read_end;
  }
  if (met) {
    one_time_read_fault_met = open.met_one_time_fault = true;
    one_time_read_fault_position = position;
  }
  return met;
}

std::size_t FaultFileSystem::copy_out(const Open& open, std::uint64_t position,
                                      std::uint64_t end, char* buffer, std::size_t size) {
  std::uint64_t count = std::min<std::uint64_t>(size, read_chunk);
  // Cannot wrap below zero: the callers have already refused a read that begins at or behind the
  // bound.
  count = std::min(count, end - position);
  const std::uint64_t length = file_size(open.path);
  // A position past the file's end gives 0 here instead of wrapping round. The end of the file
  // shows as a count of 0 without a refusal.
  count = std::min(count, length - std::min(position, length));
  if (const auto file = generated.find(open.path); file != generated.end()) {
    const GeneratedFile& g = file->second;
    for (std::uint64_t i = 0; i < count; ++i) {
      // Indexed from the start of the file, so the bytes are the same however the reads are split.
      // The pattern must not be empty if the size is above 0.
      buffer[i] = g.pattern[(position + i) % g.pattern.size()];
    }
  } else {
    std::copy_n(files[open.path].data() + position, count, buffer);
  }
  return static_cast<std::size_t>(count);
}

platform::TransferResult FaultFileSystem::read(platform::FileHandle handle, char* buffer,
                                               std::size_t size) {
  const std::lock_guard lock(mutex_);
  read_threads_.push_back(std::this_thread::get_id());
  read_sizes.push_back(size);
  Open& open = handles_.at(handle);
  std::uint64_t end;
  if (const auto refused = refused_read(open, open.position, end)) {
    log.push_back("read refused");
    return *refused;
  }
  // Must come after refused_read, which sets the `end` that this call may only lower.
  if (refused_once(open, open.position, size, end)) {
    log.push_back("read refused");
    return {0, one_time_read_fault->refusal};
  }
  const std::size_t count = copy_out(open, open.position, end, buffer, size);
  open.position += count;
  bytes_read += count;
  log.push_back("read " + std::to_string(count));
  return {count, Refusal::none};
}

// Leaves the handle's position alone, so plain reads go on where they were. Both kinds of read
// share the one-time fault's flags, so a fault met by one is used up for the other.
platform::TransferResult FaultFileSystem::read_at(platform::FileHandle handle,
                                                  std::uint64_t offset, char* buffer,
                                                  std::size_t size) {
  const std::lock_guard lock(mutex_);
  Open& open = handles_.at(handle);
  std::uint64_t end;
  if (const auto refused = refused_read(open, offset, end)) return *refused;
  if (refused_once(open, offset, size, end)) return {0, one_time_read_fault->refusal};
  const std::size_t count = copy_out(open, offset, end, buffer, size);
  bytes_read_in_place[std::this_thread::get_id()] += count;
  return {count, Refusal::none};
}

std::optional<std::uint64_t> FaultFileSystem::size_of(platform::FileHandle handle) {
  const std::lock_guard lock(mutex_);
  return file_size(handles_.at(handle).path);
}

platform::TransferResult FaultFileSystem::write(platform::FileHandle handle, const char* data,
                                                std::size_t size) {
  const std::lock_guard lock(mutex_);
  write_threads_.push_back(std::this_thread::get_id());
  ++writes;
  log.push_back("write " + std::to_string(size));
  write_sizes.push_back(size);
  // A refused write stores nothing and leaves the position, yet its number is spent: with a fault
  // on write 1, the retry is write 2 and gets past it.
  if (write_fault &&
      (write_fault->write_number == EVERY_WRITE || write_fault->write_number == writes)) {
    return {0, write_fault->refusal};
  }
  const bool interrupted = writes_interrupted && writes % 2 == 1;
  std::size_t count = interrupted ? size / 2 : size;
  if (disk_room) {
    // With room for 10, a write of 8 leaves 2; another of 8 then takes 2 and answers with
    // full_disk.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(size, *disk_room));
    *disk_room -= count;
  }
  Open& open = handles_.at(handle);
  std::string& content = files[open.path];
  const std::size_t position = static_cast<std::size_t>(open.position);
  // The file may have been truncated through another handle; the gap up to this position is filled
  // with zero bytes.
  if (content.size() < position) content.resize(position);
  // Overwrites what is there and appends the rest: 4 bytes at position 8 of a 10-byte file replace
  // 2 and make it 12 long. Bytes behind the written stretch stay.
  content.replace(position, std::min(count, content.size() - position), data, count);
  open.position += count;
  if (interrupted) return {count, Refusal::interrupted};
  return {count, count < size ? full_disk : Refusal::none};
}

Refusal FaultFileSystem::truncate(platform::FileHandle handle) {
  const std::lock_guard lock(mutex_);
  log.push_back("truncate");
  if (truncate_refusal != Refusal::none) return truncate_refusal;
  Open& open = handles_.at(handle);
  files[open.path].clear();
  open.position = 0;
  return Refusal::none;
}

Refusal FaultFileSystem::close(platform::FileHandle handle) {
  const std::lock_guard lock(mutex_);
  const auto open = handles_.find(handle);
  if (open == handles_.end()) {
    log.push_back("close of a handle that is not open");
    return Refusal::other;
  }
  // Copied because erasing the entry destroys its string, which the log and the fault lookup still
  // need.
  const std::string path = open->second.path;
  handles_.erase(open);
  log.push_back("close " + path);
  if (const auto fault = close_faults.find(path); fault != close_faults.end()) {
    return fault->second;
  }
  return Refusal::none;
}

std::optional<platform::FileId> FaultFileSystem::identity(std::string_view path) {
  const std::lock_guard lock(mutex_);
  const std::string key = reached(path);
  if (!exists(key)) return std::nullopt;
  // Hashing the path reached gives both names of a linked file the same identity.
  return platform::FileId{0, std::hash<std::string>{}(key)};
}

std::optional<platform::FileId> FaultFileSystem::identity(platform::FileHandle handle) {
  const std::lock_guard lock(mutex_);
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return std::nullopt;
  // Takes the lock a second time on the same thread, which the recursive mutex allows; a plain one
  // would not.
  return identity(open->second.path);
}

}  // namespace de103::testing
