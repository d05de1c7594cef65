/*
 * Prepares, starts and judges whole runs of the built program. A test fills a fresh TempDir,
 * starts the program there through run_de103 or run_de103_with, then compares its output with
 * texts built here and its files with a snapshot. Files are read and written in binary, so that CR
 * LF and other bytes compare exactly. Reading or writing a file that cannot be opened throws,
 * while is_failure_log hands its finding back as an assertion result.
 */
#include "e2e/e2e_support.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "e2e/expected_banner.h"

namespace de103::e2e {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // A name nobody has taken: create_directory makes it only where nothing of that name is.
  static std::mt19937_64 names{std::random_device{}()};
  const fs::path temporary = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = temporary / ("de103-e2e-" + std::to_string(names()));
    std::error_code error;
    // False without an error means the folder exists already, false with one that it could not be
    // made. Both go on to the next name, and the limit of 100 ends the loop where nothing can be
    // created.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh temporary folder");
}

TempDir::~TempDir() {
  // Without the error code remove_all could throw, and an exception leaving a destructor ends the
  // whole test program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + (path_ / name).string());
}

std::string TempDir::read(std::string_view name) const {
  return read_file(path_ / name);
}

bool TempDir::exists(std::string_view name) const {
  std::error_code ignored;
  // Looks at the entry itself, so a link whose target is gone still counts as existing.
  return fs::exists(fs::symlink_status(path_ / name, ignored));
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Snapshot snapshot(const TempDir& dir) {
  Snapshot entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = fs::relative(entry.path(), dir.path()).generic_string();
    // Links are not followed: one that leads to a regular file is still tagged as other.
    const auto status = entry.symlink_status();
    if (fs::is_regular_file(status)) {
      entries[name] = read_file(entry.path());
    } else if (fs::is_directory(status)) {
      entries[name] = "<dir>";
    } else if (fs::is_fifo(status)) {
      // Tagged without being opened, since reading a FIFO could wait for a writer.
      entries[name] = "<fifo>";
    } else {
      entries[name] = "<other>";
    }
  }
  return entries;
}

std::string example_report() {
  return read_file(fs::path(DE103_FIXTURES_DIR) / "ZK.TXT");
}
std::string example_input() {
  return read_file(fs::path(DE103_EXAMPLES_DIR) / "ZK.CSV");
}

LargeInput large_input_with(std::size_t size, std::size_t at, std::string_view inserted) {
  LargeInput input;
  input.content = "Fund prices, a large list\r\nName,Ticker,Price,Yield\r\n";
  input.content.reserve(size + inserted.size() + 100);
  std::uint64_t lines = 2;  // ended in front of the next byte
  bool placed = false;
  char record[96];
  for (int i = 0; input.content.size() < size; ++i) {
    if (!placed && input.content.size() >= at) {
      input.content += inserted;
      input.line = lines + 1;
      placed = true;
    }
    const int n = std::snprintf(record, sizeof record, "Fund number %d,T%d,%d.5,%d.25\r\n", i,
                                i % 9973, i % 997, i % 7);
    input.content.append(record, static_cast<std::size_t>(n));
    ++lines;
  }
  if (!placed) {
    input.content += inserted;
    input.line = lines + 1;
  }
  return input;
}

std::string banner() {
  std::string text;
  for (const std::string& line : expected_banner_lines()) text += line + std::string(CRLF);
  return text;
}

std::string finished_dialogue(std::string_view typed_answer) {
  return "ENTER INPUT .CSV FILE NAME? " + std::string(typed_answer) +
         "\r\n"
         "\r\n"
         "FINISHED\r\n"
         "\r\n"
         "PRESS CR TO CONTINUE? \r\n";
}

RunResult run_de103(const TempDir& dir, std::string_view input) {
  return run_program(DE103_BINARY, dir.path(), input);
}

RunResult run_de103_with(const TempDir& dir, const std::vector<std::string>& arguments) {
  return run_program(DE103_BINARY, dir.path(), "", arguments);
}

::testing::AssertionResult is_failure_log(const std::string& out, const std::string& before,
                                          std::string_view message, std::string* place) {
  // An output shorter than the expected start compares unequal here, so the substr below cannot
  // begin past the end.
  if (out.compare(0, before.size(), before) != 0) {
    return ::testing::AssertionFailure()
           << "the output does not begin with the expected dialogue\n  expected start: "
           << ::testing::PrintToString(before)
           << "\n  actual output:  " << ::testing::PrintToString(out);
  }
  const std::string report = out.substr(before.size());
  const std::string head =
      "\r\n" + std::string(message) + " in line No line number in module DE103    at address ";
  static const std::regex PLACE("[0-9A-F]{4}:[0-9A-F]{4}\r\n");
  // regex_match has to use up all that is left, so a second report or a stray byte behind the
  // place fails.
  if (report.compare(0, head.size(), head) != 0 ||
      !std::regex_match(report.substr(std::min(head.size(), report.size())), PLACE)) {
    return ::testing::AssertionFailure()
           << "after the dialogue, expected exactly CR LF, "
           << ::testing::PrintToString(std::string(message))
           << ", the location with a place XXXX:XXXX and CR LF; found "
           << ::testing::PrintToString(report);
  }
  if (place != nullptr) *place = report.substr(head.size(), 9);
  return ::testing::AssertionSuccess();
}

std::string describe(const RunResult& result) {
  std::ostringstream text;
  // PrintToString escapes control characters, so a missing CR or an extra bell can be seen in the
  // failure text.
  text << "exit code " << result.exit_code << (result.timed_out ? " (killed: timed out)" : "")
       << "\n  stdout: " << ::testing::PrintToString(result.out)
       << "\n  stderr: " << ::testing::PrintToString(result.err);
  return text.str();
}

}  // namespace de103::e2e
