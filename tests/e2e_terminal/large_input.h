#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace de103::e2e_terminal {

// A data file large enough that converting it takes a few seconds on this machine: long
// enough to press keys and send signals while the conversion works, short enough for a
// test. Two columns of fixed-width values, so that its report is known without running the
// program. It is made on first use, once per test process, in a folder that goes away with the
// process; its size is chosen from a timed conversion of a small file of the same kind.
class LargeInput {
 public:
  static const LargeInput& get();

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t records() const { return records_; }

  // Whether the file at `report` is, byte for byte, the report of this input.
  ::testing::AssertionResult is_its_report(const std::filesystem::path& report) const;

 private:
  LargeInput(std::filesystem::path path, std::uint64_t records)
      : path_(std::move(path)), records_(records) {}

  std::filesystem::path path_;
  std::uint64_t records_;
};

class TerminalRun;

// The size of a file, 0 while it does not exist.
std::uintmax_t size_of(const std::filesystem::path& file);

// Starts a terminal run of the large input, answers the prompt and returns once the conversion
// works: the report has begun to grow.
::testing::AssertionResult converting_large_input(TerminalRun& run);

}  // namespace de103::e2e_terminal
