/*
 * Pins down the exact text of the program's messages. A file name first has its control bytes
 * escaped, and the failure and warning lines then put that escaped form between the program's name
 * and the message, so a line end inside a name cannot split a message in two.
 */
#include "conversion/command_line_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace de103::conversion {
namespace {

TEST(ShownName, EscapesEveryControlByteAndKeepsTheRest) {
  // The name with a NUL is built with its length, 3 + 1 + 4 = 8 bytes, because a plain literal
  // would end at the NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"zk.csv", "zk.csv"},
      {"a\nb.csv", "a\\nb.csv"},
      {"a\r\n.csv", "a\\r\\n.csv"},
      {"tab\there", "tab\\there"},
      {std::string("nul\0.csv", 8), "nul\\x00.csv"},
      {"\x01\x1b[31m\x1f", "\\x01\\x1B[31m\\x1F"},
      {"del\x7f", "del\\x7F"},
      // Blanks, backslashes (Windows' paths) and UTF-8 stay as they are.
      {"C:\\Daten\\Fonds Pr\xc3\xa4mien.csv", "C:\\Daten\\Fonds Pr\xc3\xa4mien.csv"},
      {"\xff\x80", "\xff\x80"},
      {"", ""},
  };
  for (const auto& [name, shown] : cases) {
    EXPECT_EQ(shown_name(name), shown) << ::testing::PrintToString(name);
  }
}

TEST(MessageLines, HaveTheProgramsNameInFrontAndOneLineEach) {
  EXPECT_EQ(failure_line("zk.csv", "File not found"), "de103: zk.csv: File not found\n");
  EXPECT_EQ(failure_line("a\nb", "Disk full"), "de103: a\\nb: Disk full\n");
  EXPECT_EQ(failure_line("zk.csv", "Input past end of file", 1254),
            "de103: zk.csv: line 1254: Input past end of file\n");
  // An empty name still keeps its place between the colons.
  EXPECT_EQ(failure_line("", "Bad file name or number"), "de103: : Bad file name or number\n");
  EXPECT_EQ(warning_line("b\tc.csv", "look at it"), "de103: warning: b\\tc.csv: look at it\n");
  EXPECT_EQ(hint_line("give --csv"), "de103: hint: give --csv\n");
}

}  // namespace
}  // namespace de103::conversion
