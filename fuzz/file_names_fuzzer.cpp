// The file-name rules and the host lookup on random names. Checked: only the failures the
// rules know (52, 64, 68); a path of at most 129 bytes made only of bytes the rules let through,
// in components of at most 8 + 3 bytes; the rules applied to their own result change nothing;
// and the host lookup of that path, in a small tree of files made for the purpose, finds an
// entry that exists (or the place where one would be made) inside the tree.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "platform/host_lookup.h"
#include "platform/posix_file_system.h"
#include "support/fault_file_system.h"
#include "textio/file_name_rules.h"
#include "textio/run_error.h"

namespace {

using namespace de103;
namespace fs = std::filesystem;

// The tree the lookups run in, removed when the process ends.
const std::string& tree() {
  // Never destroyed: the removal at exit needs it.
  static const std::string& root = *new std::string([] {
    std::string pattern = (fs::temp_directory_path() / "de103-fuzz-names-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path base = pattern;
    for (const char* dir : {"Data", "DATA2", "sub.dir", "LongDirectoryName", "Data/Inner"}) {
      fs::create_directory(base / dir);
    }
    for (const char* file :
         {"ZK.CSV", "zk.csv", "Zk.Csv", "longfilename.csv", "LongFileName2.CSV", "a.b.c", "NOEXT",
          "Data/Prices.csv", "LongDirectoryName/x.csv", "Data/Inner/deep.txt", "ZK.TXT"}) {
      std::ofstream(base / file) << "title\r\nName\r\n";
    }
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(tree(), ignored);
    });
    return base.string();
  }());
  return root;
}

bool refused_byte(unsigned char c) {
  return c < 32 ||
         std::string_view("\"+,:;<=>[]|*?").find(static_cast<char>(c)) != std::string_view::npos;
}

void check_path(const std::string& path) {
  DE103_FUZZ_CHECK(path.size() <= textio::MAX_PATH_LENGTH);
  DE103_FUZZ_CHECK(path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'));
  DE103_FUZZ_CHECK(path[0] >= 'A' && path[0] <= 'Z');
  std::size_t start = 3;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    const std::string_view component(path.data() + start, end - start);
    DE103_FUZZ_CHECK(component != "." && component != "..");
    const std::size_t point = component.find('.');
    DE103_FUZZ_CHECK(point != 0 || component.empty());
    const std::size_t base = point == std::string_view::npos ? component.size() : point;
    DE103_FUZZ_CHECK(base <= 8);
    if (point != std::string_view::npos) {
      DE103_FUZZ_CHECK(component.size() - point - 1 <= 3);
      DE103_FUZZ_CHECK(component.find('.', point + 1) == std::string_view::npos);
    }
    for (const char c : component) {
      DE103_FUZZ_CHECK(!refused_byte(static_cast<unsigned char>(c)));
      DE103_FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
    }
    start = end + 1;
  }
}

void check_rules(std::string_view name, const std::string& current) {
  testing::FaultFileSystem memory;
  memory.current = current;
  std::string path;
  try {
    path = textio::normalize_file_name(name, memory, textio::CallSite::current());
  } catch (const textio::RunError& error) {
    const int number = error.number();
    DE103_FUZZ_CHECK(number == textio::BAD_FILE_NAME_OR_NUMBER || number == textio::BAD_FILE_NAME ||
                     number == textio::DEVICE_UNAVAILABLE);
    DE103_FUZZ_CHECK(number != textio::BAD_FILE_NAME_OR_NUMBER || name.empty());
    return;
  }
  check_path(path);
  const std::string again = textio::normalize_file_name(path, memory, textio::CallSite::current());
  DE103_FUZZ_CHECK(again == path);
}

// The host's file system with the tree as the current directory (the process itself stays where
// it is, so that libFuzzer finds its corpus).
class TreeFileSystem final : public platform::FileSystem {
 public:
  std::optional<std::string> current_directory() override {
    std::string directory = tree();
    for (char& c : directory) c = c == '/' ? '\\' : c;
    return directory;
  }
  bool drive_exists(char letter) override { return host_.drive_exists(letter); }
  platform::OpenResult open_read(std::string_view path) override { return host_.open_read(path); }
  platform::OpenResult open_write(std::string_view) override { std::abort(); }
  platform::Refusal create_empty(std::string_view) override { std::abort(); }
  platform::TransferResult read(platform::FileHandle handle, char* buffer,
                                std::size_t size) override {
    return host_.read(handle, buffer, size);
  }
  platform::TransferResult write(platform::FileHandle, const char*, std::size_t) override {
    std::abort();
  }
  platform::Refusal truncate(platform::FileHandle) override { std::abort(); }
  platform::Refusal close(platform::FileHandle handle) override { return host_.close(handle); }
  std::optional<platform::FileId> identity(std::string_view path) override {
    return host_.identity(path);
  }
  std::optional<platform::FileId> identity(platform::FileHandle handle) override {
    return host_.identity(handle);
  }

 private:
  platform::PosixFileSystem host_;
};

void check_lookup(std::string_view name) {
  TreeFileSystem host;
  std::string path;
  try {
    path = textio::normalize_file_name(name, host, textio::CallSite::current());
  } catch (const textio::RunError&) {
    return;
  }
  // Paths that leave the tree (from the root, or through "..") are looked up but not followed
  // further.
  const std::string tree_path = "C:" + *host.current_directory() + "\\";
  const bool in_tree = path.compare(0, tree_path.size(), tree_path) == 0;
  const platform::HostLocation location = platform::locate(path);
  if (location.refusal != platform::Refusal::none) {
    DE103_FUZZ_CHECK(!location.exists);
    return;
  }
  struct stat status;
  if (location.exists) {
    DE103_FUZZ_CHECK(::lstat(location.host_path.c_str(), &status) == 0);
  } else {
    const fs::path parent = fs::path(location.host_path).parent_path();
    DE103_FUZZ_CHECK(::stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode));
  }
  if (!in_tree) return;
  DE103_FUZZ_CHECK(location.host_path.compare(0, tree().size(), tree()) == 0);
  const platform::OpenResult opened = host.open_read(path);
  if (opened.refusal == platform::Refusal::none) {
    DE103_FUZZ_CHECK(location.exists);
    DE103_FUZZ_CHECK(host.close(opened.handle) == platform::Refusal::none);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tree();
  fuzz::Bytes bytes(data, size);
  const std::uint8_t choice = bytes.byte();
  const std::string_view name = bytes.until('\n');
  const std::string_view entry = bytes.rest();

  static const std::string CURRENT[] = {"\\", "\\DATA", "\\A\\B\\C", "\\LONGDIRE.CTO\\X"};
  check_rules(name, CURRENT[choice % 4]);
  if (choice & 4) check_lookup(name);
  platform::alias_matches(name, entry);
  return 0;
}
