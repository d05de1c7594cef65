// Keys typed before the program starts, while the terminal is still in its ordinary mode: the
// answer and its Enter typed during a `sleep` in front of the program.

#include <gtest/gtest.h>

#include <string>

#include "e2e_terminal/terminal_run.h"

namespace de103::e2e_terminal {
namespace {

const std::string NAME(NAME_PROMPT);
const std::string CONTINUE(CONTINUE_PROMPT);

using TypeAheadTest = TerminalTest<>;

TEST_F(TypeAheadTest, NameAndEnterTypedBeforeTheStartConvertAndALaterCtrlJDoesNothing) {
  TerminalRun run(RunOptions{.held_start = true});
  run.put_file("ZK.CSV", example_input());
  run.start();
  ASSERT_TRUE(run.wait_for(
      [](const Screen& s) { return s.line(1) == padded("the terminal before the run"); },
      "the shell's first line"));

  run.type("zk.csv");
  run.keys({"Enter"});
  // The ordinary mode echoes what it has queued: the name, and Enter as a line end.
  ASSERT_TRUE(run.wait_for(
      [](const Screen& s) {
        return s.line(2) == padded("zk.csv") && s.cursor_line() == 3 && s.cursor_column() == 1;
      },
      "the keys typed ahead, echoed by the terminal"));

  run.release_start();
  const std::vector<std::string> closing =
      lines_after_banner({NAME + "zk.csv", "", "FINISHED", "", CONTINUE});
  ASSERT_TRUE(run.wait_for(
      [&](const Screen& s) {
        return s.shows(closing) && s.cursor_line() == 20 &&
               s.cursor_column() == static_cast<int>(CONTINUE.size()) + 1 && s.cursor_visible();
      },
      "the name taken from the keys typed ahead, the conversion done and the last prompt"));

  // Now a Ctrl+J is a key without a function; the x behind it shows that it has been read.
  run.keys({"C-j"});
  run.type("x");
  ASSERT_TRUE(
      run.wait_for_lines(lines_after_banner({NAME + "zk.csv", "", "FINISHED", "", CONTINUE + "x"}),
                         "the x behind the last prompt"));
  EXPECT_FALSE(run.ended());
  run.keys({"Enter"});
  RunEnd end;
  ASSERT_TRUE(run.wait_for_end(end));
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(terminal_restored(end));
  EXPECT_EQ(read_file(run.folder() / "ZK.TXT"), example_report());
}

}  // namespace
}  // namespace de103::e2e_terminal
