// The standard output as the report's file, with descriptor 1 sent to a file of a fresh
// temporary folder for the length of each test.

#include "platform/standard_output_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/host_file_system.h"

namespace de103::platform {
namespace {

namespace fs = std::filesystem;

// Sends a standard stream to a file on disk, makes the calls of a report writer through
// StandardOutputFileSystem, and looks at what the file then holds or how it is identified. Each
// test redirects before it builds the file systems, and the HostFileSystem underneath also
// supplies the identity to compare with. Tests that read the file back call restore() before they
// compare, since GoogleTest prints failures to standard output, which until then is the file
// itself.
constexpr std::string_view STANDARD_OUTPUT = StandardOutputFileSystem::STANDARD_OUTPUT_PATH;

// Descriptor 1 goes to `output` in a fresh folder, opened with `flags` over what it holds.
class OutputToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so the string must be mutable and
    // folder_ is taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "de103-stdout-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    output_ = (folder_ / "output").string();
  }
  // Does nothing to the stream where the test has already called restore().
  void TearDown() override {
    restore();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Descriptor `stream` (1 unless told) to the file instead.
  void redirect(std::string_view before, int flags, int stream = STDOUT_FILENO) {
    // Creates the file, or empties the one from an earlier round. It must come first, as the open
    // below has no O_CREAT.
    std::ofstream(output_, std::ios::binary) << before;
    // Text still buffered for the real streams would otherwise be flushed into the file and spoil
    // the comparison.
    std::fflush(stdout);
    std::fflush(stderr);
    stream_ = stream;
    // Saved before the assertions, so that TearDown can put the stream back even if one fails. A
    // second redirect() needs a restore() in between, or the saved descriptor would be overwritten
    // and the real stream lost.
    saved_ = ::dup(stream_);
    const int fd = ::open(output_.c_str(), O_WRONLY | flags);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, stream_), stream_);
    ::close(fd);
  }
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, stream_);
    ::close(saved_);
    saved_ = -1;
  }
  std::string output() const {
    std::ifstream file(output_, std::ios::binary);
    // Stream buffer iterators skip no white space, so the line ends are compared too.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
  std::string output_;
  int stream_ = STDOUT_FILENO;
  int saved_ = -1;
};

// As the column writer makes a report: create, open, cut before the first block, write, close.
void write_report(FileSystem& files, std::string_view path, std::string_view bytes) {
  ASSERT_EQ(files.create_empty(path), Refusal::none);
  const OpenResult opened = files.open_write(path);
  ASSERT_EQ(opened.refusal, Refusal::none);
  ASSERT_EQ(files.truncate(opened.handle), Refusal::none);
  ASSERT_EQ(files.write(opened.handle, bytes.data(), bytes.size()).refusal, Refusal::none);
  ASSERT_EQ(files.close(opened.handle), Refusal::none);
}

TEST_F(OutputToFile, TakesTheReportBehindWhatTheRedirectionKept) {
  // With O_APPEND each write lands at the end. Without it, writing would begin at offset 0, over
  // "kept\n".
  redirect("kept\n", O_APPEND);
  HostFileSystem host(PathStyle::host);
  StandardOutputFileSystem files(host);
  write_report(files, STANDARD_OUTPUT, "report\r\n");
  // Descriptor 1 itself stays open for more.
  ASSERT_EQ(::write(STDOUT_FILENO, "more", 4), 4);
  restore();
  EXPECT_EQ(output(), "kept\nreport\r\nmore");
}

TEST_F(OutputToFile, IsKnownAsTheFileItWasRedirectedTo) {
  redirect("", O_APPEND);
  HostFileSystem host(PathStyle::host);
  StandardOutputFileSystem files(host);
  const std::optional<FileId> output = files.identity(STANDARD_OUTPUT);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(output, host.identity(output_));
  const OpenResult opened = files.open_write(STANDARD_OUTPUT);
  ASSERT_EQ(opened.refusal, Refusal::none);
  // The identity read through the open handle must agree with the one read by path.
  EXPECT_EQ(files.identity(opened.handle), output);
  EXPECT_EQ(files.close(opened.handle), Refusal::none);
}

// The other names of the standard streams are taken as /dev/stdout is: the report goes behind
// what the stream's file holds, and the stream is known as that file.
TEST_F(OutputToFile, EveryNameOfAStandardStreamIsTakenLikeTheStandardOutput) {
  const struct {
    const char* path;
    int stream;
  } names[] = {{"/dev/stdout", STDOUT_FILENO},
               {"/dev/fd/1", STDOUT_FILENO},
               {"/dev/stderr", STDERR_FILENO},
               {"/dev/fd/2", STDERR_FILENO}};
  for (const auto& name : names) {
    SCOPED_TRACE(name.path);
    EXPECT_EQ(StandardOutputFileSystem::stream_of(name.path), name.stream);
    redirect("kept\n", O_APPEND, name.stream);
    HostFileSystem host(PathStyle::host);
    StandardOutputFileSystem files(host);
    EXPECT_EQ(files.identity(name.path), host.identity(output_));
    write_report(files, name.path, "report\r\n");
    restore();
    EXPECT_EQ(output(), "kept\nreport\r\n");
  }
  // Other descriptors, a trailing slash and a missing leading slash all fall outside the accepted
  // names.
  for (const char* other : {"/dev/fd/0", "/dev/fd/3", "/dev/stdin", "/dev/stdout/", "dev/stderr"}) {
    EXPECT_EQ(StandardOutputFileSystem::stream_of(other), std::nullopt) << other;
  }
}

TEST_F(OutputToFile, AStandardErrorThatTheProcessBeganWithoutIsNoFile) {
  redirect("", O_APPEND, STDERR_FILENO);
  HostFileSystem host(PathStyle::host);
  // The third argument marks standard error as absent. Descriptor 2 is open on a real file here,
  // so the refusal comes from that argument, and standard output stays known.
  StandardOutputFileSystem files(host, false, true);
  for (const char* path : {"/dev/stderr", "/dev/fd/2"}) {
    EXPECT_EQ(files.open_write(path).refusal, Refusal::access_denied) << path;
    EXPECT_EQ(files.identity(path), std::nullopt) << path;
  }
  EXPECT_NE(files.identity(STANDARD_OUTPUT), std::nullopt);
}

TEST_F(OutputToFile, IsNoFileWhenTheProcessBeganWithoutIt) {
  redirect("", O_APPEND);  // what hold_closed_standard_streams put there, say
  HostFileSystem host(PathStyle::host);
  StandardOutputFileSystem files(host, true);
  EXPECT_EQ(files.open_write(STANDARD_OUTPUT).refusal, Refusal::access_denied);
  EXPECT_EQ(files.identity(STANDARD_OUTPUT), std::nullopt);
}

TEST_F(OutputToFile, LeavesEveryOtherPathToTheHostsFileSystem) {
  redirect("", O_APPEND);
  HostFileSystem host(PathStyle::host);
  StandardOutputFileSystem files(host);
  EXPECT_EQ(files.path_style(), PathStyle::host);
  const std::string report = (folder_ / "ZK.TXT").string();
  // Longer than "new", so any bytes left uncut would show in the comparison.
  std::ofstream(report, std::ios::binary) << "an older, longer report";
  write_report(files, report, "new");
  restore();
  std::ifstream file(report, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "new");
  EXPECT_EQ(output(), "");
}

}  // namespace
}  // namespace de103::platform
