// The file-name rules and the host lookup on random names. Checked: only the failures the
// rules know (52, 64, 68); a path of at most 129 bytes made only of bytes the rules let through,
// in components of at most 8 + 3 bytes; the rules applied to their own result change nothing;
// and the host lookup of that path finds an entry that exists (or the place where one would be
// made). The lookups run in a small tree of files made for the purpose, which stands for the
// whole of drive C:, so that nothing else on the host (a temporary folder whose entries come
// and go, say) is ever listed or reached, and every run gives what it gave before.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "datafile/file_name_rules.h"
#include "fuzz_support.h"
#include "platform/dos_names.h"
#include "platform/host_file_system.h"
#include "platform/posix/host_lookup.h"
#include "platform/short_names.h"
#include "run/run_error.h"
#include "support/fault_file_system.h"
#include "support/forwarding_file_system.h"

namespace {

using namespace de103;
namespace fs = std::filesystem;

// The tree the lookups run in, removed when the process ends. Its entries have names that
// differ in case only, and long names that "~1" aliases reach.
const std::string& tree() {
  // Never destroyed: the removal at exit needs it.
  static const std::string& root = *new std::string([] {
    std::string pattern = (fs::temp_directory_path() / "de103-fuzz-names-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror(pattern.c_str());
      std::abort();
    }
    const fs::path base = pattern;
    for (const char* dir :
         {"Data", "DATA2", "sub.dir", "LongDirectoryName", "Data/Inner", "A", "A/B", "A/B/C",
          "LongDire.cto", "LongDire.cto/X", "tmp", "tmp/directory.long"}) {
      fs::create_directory(base / dir);
    }
    for (const char* file :
         {"ZK.CSV", "zk.csv", "Zk.Csv", "longfilename.csv", "LongFileName2.CSV", "a.b.c", "NOEXT",
          "Data/Prices.csv", "LongDirectoryName/x.csv", "LongDirectoryName/LongerFileName.csv",
          "Data/Inner/deep.txt", "ZK.TXT", "A/B/C/ZK.CSV", "LongDire.cto/X/zk.csv",
          "tmp/directory.long/data.csv", "tmp/Datafile.csv"}) {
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
  DE103_FUZZ_CHECK(path.size() <= platform::MAX_PATH_LENGTH);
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
    path = datafile::normalize_file_name(name, memory, run::CallSite::current());
  } catch (const run::RunError& error) {
    const int number = error.number();
    DE103_FUZZ_CHECK(number == run::BAD_FILE_NAME_OR_NUMBER || number == run::BAD_FILE_NAME ||
                     number == run::DEVICE_UNAVAILABLE);
    DE103_FUZZ_CHECK(number != run::BAD_FILE_NAME_OR_NUMBER || name.empty());
    return;
  }
  check_path(path);
  const std::string again = datafile::normalize_file_name(path, memory, run::CallSite::current());
  DE103_FUZZ_CHECK(again == path);
}

// The tree's host path with backslashes: the path of drive C: that names it.
const std::string& tree_as_dos_path() {
  static const std::string& path = *new std::string([] {
    std::string path = tree();
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
  }());
  return path;
}

// A full path of drive C: as the same path inside the tree, for the host's lookup: the tree's
// own directories are found by their exact names, which lists none of them.
std::string into_tree(std::string_view path) {
  DE103_FUZZ_CHECK(path.size() >= 3 && path[0] == 'C' && path[1] == ':' &&
                   (path[2] == '\\' || path[2] == '/'));
  return "C:" + tree_as_dos_path() + std::string(path.substr(2));
}

// The host's file system with drive C: rooted in the tree (the process itself stays where it
// is, so that libFuzzer finds its corpus).
class TreeFileSystem final : public testing::ForwardingFileSystem {
 public:
  explicit TreeFileSystem(std::string current)
      : ForwardingFileSystem(host_), current_(std::move(current)) {}
  std::optional<std::string> current_directory(char) override { return current_; }
  platform::OpenResult open_read(std::string_view path) override {
    return host_.open_read(into_tree(path));
  }
  platform::OpenResult open_read_alias(std::string_view path, std::string_view long_name) override {
    return host_.open_read_alias(into_tree(path), long_name);
  }
  // Nothing is ever written: no file outside the tree can be reached that way.
  platform::OpenResult open_write(std::string_view) override { std::abort(); }
  platform::Refusal create_empty(std::string_view) override { std::abort(); }
  std::optional<platform::FileId> identity(std::string_view path) override {
    return host_.identity(into_tree(path));
  }
  using ForwardingFileSystem::identity;

 private:
  std::string current_;
  platform::HostFileSystem host_;
};

void check_lookup(std::string_view name, const std::string& current) {
  TreeFileSystem host(current);
  std::string path;
  try {
    path = datafile::normalize_file_name(name, host, run::CallSite::current());
  } catch (const run::RunError&) {
    return;
  }
  const platform::HostLocation location = platform::locate(into_tree(path));
  if (location.refusal != platform::Refusal::none) {
    DE103_FUZZ_CHECK(!location.exists);
    return;
  }
  DE103_FUZZ_CHECK(location.host_path == tree() ||
                   location.host_path.compare(0, tree().size() + 1, tree() + "/") == 0);
  struct stat status;
  if (location.exists) {
    DE103_FUZZ_CHECK(::lstat(location.host_path.c_str(), &status) == 0);
  } else {
    const fs::path parent = fs::path(location.host_path).parent_path();
    DE103_FUZZ_CHECK(::stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode));
  }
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

  // Current directories of drive C:, all in the tree, two of them reached through an alias.
  // Bits 0, 1 and 6 of the first byte choose one, bit 2 the host lookup.
  static const std::string CURRENT[] = {
      "\\", "\\DATA", "\\A\\B\\C", "\\LONGDIRE.CTO\\X", "\\LONGDI~1", "\\TMP\\DIRECT~1.LON"};
  const std::string& current = CURRENT[choice & 64 ? 4 + (choice & 1) : choice & 3];
  check_rules(name, current);
  if (choice & 4) check_lookup(name, current);
  platform::alias_matches(name, entry);
  return 0;
}
