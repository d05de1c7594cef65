#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace de103::platform {

// Why the host refused a file operation. The text layer turns each kind into the failure
// number of the operation that met it; this layer only tells the kinds apart.
enum class Refusal {
  none,
  path_not_found,     // a directory on the path does not exist, or is not a directory
  file_not_found,     // the last component names nothing
  no_free_handle,     // the process or the system has no file descriptor left
  sharing_violation,  // another holder has the file locked
  access_denied,      // permissions, a directory's name, anything that is not a regular file
  write_protected,    // read-only file system
  not_ready,          // the drive is not ready
  unknown_media,      // the disk is of a kind the drive cannot read
  write_fault,        // the device failed to write
  no_such_device,     // the device or its unit does not exist
  disk_full,          // no room left, or the file may not grow
  hardware,           // any other failure of the device
  interrupted,        // a signal cut a read or write short: carry on, or stop
  broken_pipe,        // a write to a pipe whose reading end is closed: nobody reads any more
  other,              // anything else the host reports
};

using FileHandle = int;

struct OpenResult {
  FileHandle handle = -1;
  Refusal refusal = Refusal::none;
};

// How much of a file's identity the host could read: a host that finds a file's device but
// not its inode, or neither, still says that there is a file.
enum class IdentityPart {
  whole,
  inode,  // the inode alone: the device is unknown
  none,   // a file whose identity cannot be read at all
};

// Tells whether two names reach the same file: a hard link, a symbolic link, another spelling.
struct FileId {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  IdentityPart known = IdentityPart::whole;
  bool operator==(const FileId&) const = default;
};

// Whether two identities may be of one file: where a part is unknown, the parts known decide,
// and nothing known is taken for the same file, so that a check against a file held open errs
// on the side of refusing.
inline bool may_be_same_file(const FileId& a, const FileId& b) {
  if (a.known == IdentityPart::none || b.known == IdentityPart::none) return true;
  if (a.known == IdentityPart::inode || b.known == IdentityPart::inode) return a.inode == b.inode;
  return a == b;
}

struct TransferResult {
  std::size_t count = 0;  // bytes moved before the refusal, if any
  Refusal refusal = Refusal::none;
};

// The two kinds of path a file system can take.
enum class PathStyle {
  dos,   // full normalised paths "C:\DIR\NAME.EXT", which the implementation maps onto its files
  host,  // the host's own paths, used as they are: no drive, no case folding, no name rules
};

// The file system as the text layer sees it. Paths are of the kind that path_style() tells: full
// normalised paths of the form "C:\DIR\NAME.EXT" (slashes may stand for backslashes) unless the
// file system takes the host's own. Only regular files are ever opened.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The text layer puts every name through the DOS file-name rules for a dos file system, and
  // hands a host one the names as they are given.
  virtual PathStyle path_style() const { return PathStyle::dos; }

  // The drive that a name without a drive letter is on (upper case).
  virtual char current_drive() { return 'C'; }
  // The current directory of a drive (upper case) as "\DIR\SUB" ("\" at the root); nullopt
  // when it cannot be obtained.
  virtual std::optional<std::string> current_directory(char drive) = 0;
  // Whether a drive letter (upper case) names a drive that exists.
  virtual bool drive_exists(char letter) = 0;

  virtual OpenResult open_read(std::string_view path) = 0;
  // As open_read, for a path whose last component is a "~1" alias that stands for `long_name`,
  // the long name the user typed: where the alias' folder holds an entry of that name which the
  // alias matches, that entry is opened, whatever other names the alias matches too. A host
  // without long names opens the path as it is.
  virtual OpenResult open_read_alias(std::string_view path, std::string_view /*long_name*/) {
    return open_read(path);
  }
  // Opens an existing file for writing without cutting it; file_not_found when there is none.
  virtual OpenResult open_write(std::string_view path) = 0;
  // Creates an empty file under a path that names nothing yet.
  virtual Refusal create_empty(std::string_view path) = 0;

  // Reads up to `size` bytes; a count of 0 without a refusal is the end of the file. A read that
  // a signal interrupts (one that may block: a slow or remote file system) is refused as
  // `interrupted`, so that the caller may act on the signal.
  virtual TransferResult read(FileHandle handle, char* buffer, std::size_t size) = 0;
  // Writes all `size` bytes unless refused; a count below `size` comes with a refusal. A write
  // that a signal interrupts (one that may block: a slow or remote file system, a pipe) is
  // refused as `interrupted`, with the bytes taken so far: the caller may act on the signal,
  // and writes the rest.
  virtual TransferResult write(FileHandle handle, const char* data, std::size_t size) = 0;
  // Cuts the file to length 0 and puts the write position at its start.
  virtual Refusal truncate(FileHandle handle) = 0;
  virtual Refusal close(FileHandle handle) = 0;

  // Whether read and write may be called from a thread of their own for each open file, at the
  // same time as the calls for another file: the text layer then reads ahead and writes behind.
  // The calls for one file never overlap, and come in the order they would come from one thread.
  virtual bool transfers_on_any_thread() const { return false; }

  // Whether read_at and size_of answer: a file open for reading may then be read in several
  // places at once, from several threads, besides its plain reads.
  virtual bool positional_reads() const { return false; }
  // Reads up to `size` bytes from `offset` of a file open for reading, leaving the position of
  // its plain reads where it is; a count of 0 without a refusal is the end of the file.
  virtual TransferResult read_at(FileHandle, std::uint64_t, char*, std::size_t) {
    return {0, Refusal::other};
  }
  // The size of an open file; nullopt when the host cannot tell.
  virtual std::optional<std::uint64_t> size_of(FileHandle) { return std::nullopt; }

  // The file a path names, or an open file is; nullopt when there is none or the host cannot
  // tell.
  virtual std::optional<FileId> identity(std::string_view path) = 0;
  virtual std::optional<FileId> identity(FileHandle handle) = 0;

  // Whether a path is a symbolic link to nothing: no file can be opened under it, nor made
  // there. False where the host cannot tell.
  virtual bool dangling_link(std::string_view /*path*/) { return false; }
};

}  // namespace de103::platform
