#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/process_runner.h"

namespace de103::e2e {

// A fresh folder under the system's temporary directory, removed with everything in it when
// the object goes away. Every run of the program happens in one of these.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// Every entry below a folder, by its path relative to the folder: a regular file maps to its
// bytes, anything else to a tag ("<dir>", "<fifo>", "<other>").
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const TempDir& dir);

std::string read_file(const std::filesystem::path& path);

// The report that the six-line example file gives, byte for byte, and that file itself.
std::string example_report();
std::string example_input();

// An input that de103 reads on several threads (from 8 MB behind its header on): a list of
// funds of at least `size` bytes, every line ending in CR LF, with `inserted` put in at the
// first line start at or behind byte `at` (or at the end), and the physical line, counted from
// 1, that `inserted` begins on.
struct LargeInput {
  std::string content;
  std::uint64_t line = 0;
};
LargeInput large_input_with(std::size_t size, std::size_t at, std::string_view inserted);

// The fifteen banner lines as they reach a redirected standard output.
std::string banner();

// The line ends of the dialogue as they reach a redirected standard output.
inline constexpr std::string_view CRLF = "\r\n";

// The dialogue of a run that opened its file and finished, after the banner: the first answer
// as typed, the closing lines, and the empty answer to the last prompt.
std::string finished_dialogue(std::string_view typed_answer);

// Runs the built program in `dir` with `input` on its standard input.
RunResult run_de103(const TempDir& dir, std::string_view input);
// Runs the built program in `dir` with `arguments`, its standard input empty.
RunResult run_de103_with(const TempDir& dir, const std::vector<std::string>& arguments);

// Whether `out` is `before` followed by exactly one failure report for `message`:
// CR LF, the message, the location with a place of the form XXXX:XXXX (upper-case hex), CR LF.
// On success `place` receives the XXXX:XXXX.
::testing::AssertionResult is_failure_log(const std::string& out, const std::string& before,
                                          std::string_view message, std::string* place = nullptr);

// A readable account of a run for failure messages.
std::string describe(const RunResult& result);

}  // namespace de103::e2e
