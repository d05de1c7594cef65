#include "datafile/file_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/run_error.h"
#include "support/fault_file_system.h"
#include "support/lcg.h"

namespace de103::datafile {
namespace {

using namespace std::string_literals;
using testing::FaultFileSystem;

struct LineCase {
  std::string bytes;
  std::uint64_t offset;
  std::uint64_t line;
};

const std::vector<LineCase> LINE_CASES = {
    // Every LF, CR LF and lone CR ends a line; the LF of a CR LF is on the line it ends.
    {"ab\r\ncd\r\n", 0, 1},
    {"ab\r\ncd\r\n", 2, 1},
    {"ab\r\ncd\r\n", 3, 1},
    {"ab\r\ncd\r\n", 4, 2},
    {"a\nb\rc\r\nd", 2, 2},
    {"a\nb\rc\r\nd", 4, 3},
    {"a\nb\rc\r\nd", 7, 4},
    // Runs of line ends, an LF in front of a CR: each is a line of its own.
    {"\n\n\nx", 3, 4},
    {"a\n\rb", 3, 3},
    {"a\r\rb", 3, 3},
    {"a\r\n\r\nb", 6, 3},
    // Behind the file's last byte: the data's end lies on the line of that byte.
    {"ab\r\ncd\r\n", 8, 2},
    {"ab\r\ncd", 6, 2},
    {"ab\r\ncd\r", 7, 2},
    {"ab\r\n", 4, 1},
    {"", 0, 1},
    {"", run::AT_DATA_END, 1},
    // An end-of-text byte ends the data: its own line, wherever the offset lies behind it.
    {"a\r\n\x1A"
     "b\r\nc"s,
     3, 2},
    {"a\r\n\x1A"
     "b\r\nc"s,
     9, 2},
    {"a\r\n\x1A"
     "b\r\nc"s,
     run::AT_DATA_END, 2},
    {"a\r\x1A\n"s, run::AT_DATA_END, 2},
    {"a\r\nb\r\n", run::AT_DATA_END, 2},
    // Quotes, commas and NULs are bytes like any other.
    {"\"a\r\nb\",c\0\r\nd"s, 11, 3},
};

TEST(LineOfByte, CountsEveryLineEndInFrontOfTheByte) {
  for (const LineCase& c : LINE_CASES) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes) + " at " + std::to_string(c.offset));
    FaultFileSystem fs;
    fs.files["C:\\DATA.CSV"] = c.bytes;
    EXPECT_EQ(line_of_byte(fs, "C:\\DATA.CSV", c.offset), c.line);
    EXPECT_TRUE(fs.all_closed());
    // The same in any blocks the bytes come in.
    for (std::size_t block = 1; block <= c.bytes.size(); ++block) {
      LineCounter counter;
      for (std::size_t at = 0; at < c.bytes.size(); at += block) {
        if (counter.take(std::string_view(c.bytes).substr(at, block), c.offset)) break;
      }
      EXPECT_EQ(counter.line(), c.line) << "in blocks of " << block;
    }
  }
}

// The line of the byte at `offset` by the plain rule, one byte after the other.
std::uint64_t plain_line_of(std::string_view bytes, std::uint64_t offset) {
  std::uint64_t target = std::min<std::uint64_t>(offset, bytes.find('\x1A'));
  if (target >= bytes.size()) {
    if (bytes.empty()) return 1;
    target = bytes.size() - 1;
  }
  std::uint64_t line = 1;
  for (std::uint64_t i = 0; i < target; ++i) {
    line += bytes[i] == '\n' || (bytes[i] == '\r' && bytes[i + 1] != '\n');
  }
  return line;
}

TEST(LineOfByte, CountsRandomBytesInAnyBlocksAsThePlainRule) {
  // Runs of line ends across the 64 bytes that are looked at together, and across blocks.
  static const char BYTES[] = {'\r', '\n', 'x', ',', '"', '\r', '\n'};
  ::de103::testing::Lcg random(29);
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const std::size_t size = random.below(400);
    for (std::size_t i = 0; i < size; ++i) bytes += BYTES[random.below(std::size(BYTES))];
    if (round % 4 == 0 && size > 0) bytes[random.below(size)] = '\x1A';
    const std::uint64_t offset = round % 5 == 0 ? run::AT_DATA_END : random.below(size + 2);
    const std::size_t block = 1 + random.below(200);
    LineCounter counter;
    for (std::size_t at = 0; at < bytes.size(); at += block) {
      if (counter.take(std::string_view(bytes).substr(at, block), offset)) break;
    }
    EXPECT_EQ(counter.line(), plain_line_of(bytes, offset))
        << ::testing::PrintToString(bytes) << " at " << offset << " in blocks of " << block;
  }
}

TEST(LineOfByte, ReachesFarIntoALargeFile) {
  std::string bytes;
  for (int line = 1; line <= 300000; ++line) bytes += "Fund " + std::to_string(line) + ",1.5\r\n";
  FaultFileSystem fs;
  fs.files["C:\\DATA.CSV"] = bytes;
  const std::uint64_t offset = bytes.find("Fund 250001,");
  EXPECT_EQ(line_of_byte(fs, "C:\\DATA.CSV", offset), 250001u);
  EXPECT_EQ(line_of_byte(fs, "C:\\DATA.CSV", run::AT_DATA_END), 300000u);
}

TEST(LineOfByte, TellsNothingOfAFileItCannotReadUpToTheByte) {
  FaultFileSystem fs;
  EXPECT_EQ(line_of_byte(fs, "C:\\MISSING.CSV", 0), std::nullopt);
  fs.files["C:\\DATA.CSV"] = "a\r\nb\r\nc\r\n";
  fs.read_fault = FaultFileSystem::ReadFault{"C:\\DATA.CSV", FaultFileSystem::EVERY_OPENING, 4};
  EXPECT_EQ(line_of_byte(fs, "C:\\DATA.CSV", 6), std::nullopt);
  EXPECT_EQ(line_of_byte(fs, "C:\\DATA.CSV", 3), 2u);
  EXPECT_TRUE(fs.all_closed());
}

}  // namespace
}  // namespace de103::datafile
