/*
 * Plays dialogues through a Console with both standard streams redirected and compares the bytes
 * that come out. Scripted bytes become keys, the keys edit an answer, and prompt_line returns its
 * value, while prompts, answers and printed texts pass through StreamConsoleOutput into a string.
 * An answer is written only after Enter, so bells come before it and an unfinished one never
 * shows. The later tests check the column count and the rule that moves a text to a new line when
 * it would pass column 80.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/byte_stream_fakes.h"
#include "console/stream_console.h"
#include "run/failure_number.h"
#include "run/run_error.h"

namespace de103::console {
namespace {

using namespace std::string_literals;
using testing::CapturedOutput;
using testing::failure_number;
using testing::ScriptedInput;

// The console with both standard streams redirected: the keys come from `typed`, and the
// output is kept.
struct RedirectedConsole {
  explicit RedirectedConsole(std::string typed = {}) : in(std::move(typed)) {}

  // What reached the standard output so far.
  std::string log() {
    // Output is flushed first, so that bytes still held by the stream console are in the log
    // before it is compared.
    output.flush();
    return out.log;
  }

  // The order of these members matters: the streams are built before the output and keys that use
  // them, and the console comes last.
  CapturedOutput out;
  ScriptedInput in;
  StreamConsoleOutput output{out, StreamConsoleOutput::REDIRECTED_WIDTH};
  StreamKeyInput keys{in};
  Console console{output, keys};
};

TEST(ConsoleOverStreams, PromptThenTheAnswerAsTypedAfterEnter) {
  RedirectedConsole c("zk.csv\r");
  EXPECT_EQ(c.console.prompt_line("ENTER INPUT .CSV FILE NAME"), "zk.csv");
  EXPECT_EQ(c.log(), "ENTER INPUT .CSV FILE NAME? zk.csv\r\n");
  EXPECT_EQ(c.output.column(), 1);
}

TEST(ConsoleOverStreams, DialogueOfARunAfterTheBanner) {
  // The script answers two prompts: the second Enter stands alone and gives the empty answer to
  // PRESS CR TO CONTINUE.
  RedirectedConsole c("zk.csv\r\r");
  EXPECT_EQ(c.console.prompt_line("ENTER INPUT .CSV FILE NAME"), "zk.csv");
  c.console.print_line("");
  c.console.print_line("FINISHED");
  c.console.print_line("");
  EXPECT_EQ(c.console.prompt_line("PRESS CR TO CONTINUE"), "");
  EXPECT_EQ(c.log(),
            "ENTER INPUT .CSV FILE NAME? zk.csv\r\n"
            "\r\n"
            "FINISHED\r\n"
            "\r\n"
            "PRESS CR TO CONTINUE? \r\n");
}

TEST(ConsoleOverStreams, AnswerValues) {
  // Typing replaces characters until the insert flag is on: two word moves to the left and an X
  // turn "ab cd" into "Xb cd", while Left twice, Ins and X turn "abc" into "aXbc". Tab stops count
  // from the start of the answer, not of the prompt: after "ab" six blanks follow and c is the
  // ninth character. The value loses blanks at its end, but the log keeps them.
  const struct {
    std::string typed;
    std::string value;
    std::string log;
  } cases[] = {
      // The value is returned; the answer as typed and edited, not upper-cased, is written.
      {"abX\b\bc\r", "ac", "P? ac\r\n"},
      {"  \"My File.csv\"  \r", "My File.csv", "P?   \"My File.csv\"  \r\n"},
      {"  data\\zk.csv  \r", "data\\zk.csv", "P?   data\\zk.csv  \r\n"},
      {"\r", "", "P? \r\n"},
      {"abc\x1B\r", "", "P? \r\n"},
      {"abc\x15\r", "", "P? \r\n"},
      // LF does nothing at all, the insert flag included: here it stays on after Home and Ins.
      {"a\nb\r", "ab", "P? ab\r\n"},
      {"abc\x0B\x12\nX\r", "Xabc", "P? Xabc\r\n"},
      // Tab and Right at the end type blanks; Ctrl+Z is a typed character.
      {"ab\tc\x1C\r", "ab      c", "P? ab      c \r\n"},
      {"a\x1A"
       "b\r",
       "a\x1A"
       "b",
       "P? a\x1A"
       "b\r\n"},
      // Backspace on an empty answer does nothing.
      {"\b\bx\r", "x", "P? x\r\n"},
      // Word moves and editing inside the answer.
      {"ab cd\x02\x02X\r", "Xb cd", "P? Xb cd\r\n"},
      {"ab cd\x0B\x06\x05\r", "ab", "P? ab \r\n"},
      {"abc\x1D\x1D\x12X\r", "aXbc", "P? aXbc\r\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::PrintToString(t.typed));
    RedirectedConsole c(t.typed);
    EXPECT_EQ(c.console.prompt_line("P"), t.value);
    EXPECT_EQ(c.log(), t.log);
  }
}

// One call of prompt_line goes through all three answers. The first is refused for its comma and
// the second for the text after the closing quote; each is still written, followed by an empty
// line, the message and the prompt again.
TEST(ConsoleOverStreams, RefusedAnswerGetsRedoFromStart) {
  RedirectedConsole c("A,B\r\"AB\"C\rX\r");
  EXPECT_EQ(c.console.prompt_line("PRESS CR TO CONTINUE"), "X");
  EXPECT_EQ(c.log(),
            "PRESS CR TO CONTINUE? A,B\r\n"
            "\r\n"
            "Redo from start\r\n"
            "PRESS CR TO CONTINUE? \"AB\"C\r\n"
            "\r\n"
            "Redo from start\r\n"
            "PRESS CR TO CONTINUE? X\r\n");
}

TEST(ConsoleOverStreams, BellIsByte7WrittenWhenTheKeyComes) {
  // An answer holds at most 255 characters, so the 256th x rings the bell and is dropped. The s
  // suffix keeps the NUL inside its string, which would otherwise end there, and some literals are
  // split because a b after \x07 would be read as one more hex digit.
  const struct {
    std::string typed;
    std::string log;
  } cases[] = {
      {"a\x07"
       "b\r",
       "P? \x07"
       "ab\r\n"},
      {"a\0b\r"s,
       "P? \x07"
       "ab\r\n"},
      {"a\x0C\x1E\x1F"
       "b\r",
       "P? \x07\x07\x07"
       "ab\r\n"},
      {std::string(256, 'x') + "\r", "P? \x07" + std::string(255, 'x') + "\r\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::PrintToString(t.typed));
    RedirectedConsole c(t.typed);
    c.console.prompt_line("P");
    EXPECT_EQ(c.log(), t.log);
  }
}

TEST(ConsoleOverStreams, EndOfInputWhileAnAnswerIsReadFailsWith62) {
  // In the last script the input ends after a refused answer, so the failure comes from the second
  // attempt within the same call.
  for (const std::string typed : {"", "abc", "A,B\r"}) {
    SCOPED_TRACE(::testing::PrintToString(typed));
    RedirectedConsole c(typed);
    EXPECT_EQ(failure_number([&] { c.console.prompt_line("P"); }), run::INPUT_PAST_END);
  }
  RedirectedConsole c("abc");
  failure_number([&] { c.console.prompt_line("P"); });
  // The three characters typed before the end of the input are never written, as no Enter came.
  EXPECT_EQ(c.log(), "P? ");
}

TEST(ConsoleOverStreams, CtrlCBreaksWithoutWritingTheAnswer) {
  // The break is thrown as soon as byte 3 is read, so neither the ab before it nor the rest of the
  // script reaches the log.
  RedirectedConsole c("ab\x03zz\r");
  EXPECT_THROW(c.console.prompt_line("P"), run::RunBreak);
  EXPECT_EQ(c.log(), "P? ");
}

TEST(ConsoleOverStreams, NeitherPromptNorAnswerIsFitted) {
  RedirectedConsole c(std::string(30, 'a') + "\r");
  c.console.print_text(std::string(70, 'x'));
  c.console.prompt_line("PROMPT");
  // The prompt ends in column 78 and the answer runs far beyond 80, yet no line end is put in
  // between, as print_text would do.
  EXPECT_EQ(c.log(), std::string(70, 'x') + "PROMPT? " + std::string(30, 'a') + "\r\n");
}

TEST(ConsoleOverStreams, FitRuleWithTheWidthOf80) {
  const std::string prefix = "INPUT  FILE NAME USED: ";
  ASSERT_EQ(prefix.size(), 23u);
  {
    RedirectedConsole c;
    c.console.print_text(prefix);
    EXPECT_EQ(c.output.column(), 24);
    // The prefix takes 23 columns, and 23 + 57 = 80 just fits on the line. One character more, in
    // the next block, makes 81 and moves the whole name to a new line.
    c.console.print_line(std::string(57, 'N'));
    c.console.print_line("next");
    EXPECT_EQ(c.log(), prefix + std::string(57, 'N') + "\r\nnext\r\n");
  }
  {
    RedirectedConsole c;
    c.console.print_text(prefix);
    c.console.print_line(std::string(58, 'N'));
    c.console.print_line("next");
    EXPECT_EQ(c.log(), prefix + "\r\n" + std::string(58, 'N') + "\r\nnext\r\n");
  }
}

TEST(ConsoleOverStreams, FullLinesAndLongTexts) {
  {
    // A line of exactly 80 bytes gets one line end, and the next text starts in column 1.
    RedirectedConsole c;
    c.console.print_line(std::string(80, 'x'));
    c.console.print_line("y");
    EXPECT_EQ(c.log(), std::string(80, 'x') + "\r\ny\r\n");
  }
  {
    // No room is left after 80 bytes: the next text starts on a new line; an empty one does not.
    RedirectedConsole c;
    c.console.print_text(std::string(80, 'x'));
    c.console.print_text("");
    c.console.print_text("a");
    EXPECT_EQ(c.log(), std::string(80, 'x') + "\r\na");
  }
  {
    // A text longer than the line is not broken inside; the count goes on past 80.
    RedirectedConsole c;
    // A text that starts in column 1 gets no line end in front, however long it is.
    c.console.print_text(std::string(100, 'x'));
    EXPECT_EQ(c.output.column(), 101);
    c.console.print_text("y");
    EXPECT_EQ(c.log(), std::string(100, 'x') + "\r\ny");
  }
  {
    RedirectedConsole c;
    c.console.print_text("ab");
    // From column 3 even a text that cannot fit on any line is moved to a new one first.
    c.console.print_line(std::string(100, 'x'));
    EXPECT_EQ(c.log(), "ab\r\n" + std::string(100, 'x') + "\r\n");
  }
}

TEST(ConsoleOverStreams, CrOrLfInsideATextIsWrittenAsCrLf) {
  RedirectedConsole c;
  c.console.print_text("a\rbc\nd");
  // Each converted line end sets the column back to 1, so after the final d it is 2.
  EXPECT_EQ(c.output.column(), 2);
  c.console.print_line("e");
  EXPECT_EQ(c.log(), "a\r\nbc\r\nde\r\n");
}

TEST(ConsoleOverStreams, ColumnCountOfTheBytesWritten) {
  // A tab moves to the next of columns 9, 17 and so on: after eight characters the column is 9
  // already, so the tab leads to 17. VT and FF set the count back to 1, other control codes and
  // bytes from 80h up take one column each, and all are written unchanged.
  const struct {
    std::string text;
    int column;
  } cases[] = {
      {"", 1},
      {"ab", 3},
      {"\t", 9},
      {"ab\t", 9},
      {"1234567\t", 9},
      {"12345678\t", 17},
      {"\t\t", 17},
      {"abc\x0B", 1},
      {"abc\x0C", 1},
      {"abc\x0B"
       "de",
       3},
      {"\xFF\x80", 3},
      {"a\x01", 3},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::PrintToString(t.text));
    RedirectedConsole c;
    c.console.print_text(t.text);
    EXPECT_EQ(c.output.column(), t.column);
    EXPECT_EQ(c.log(), t.text);
  }
}

TEST(ConsoleOverStreams, TabCountsToTheNextColumnOfTheForm8kPlus1ForTheFitRule) {
  {
    RedirectedConsole c;
    c.console.print_text("ab\t");
    // The tab leaves the column at 9, so 72 characters end exactly in column 80; 73 would not fit.
    c.console.print_text(std::string(72, 'x'));
    EXPECT_EQ(c.log(), "ab\t" + std::string(72, 'x'));
  }
  {
    RedirectedConsole c;
    c.console.print_text("ab\t");
    c.console.print_text(std::string(73, 'x'));
    EXPECT_EQ(c.log(), "ab\t\r\n" + std::string(73, 'x'));
  }
}

TEST(ConsoleOverStreams, ClearScreenWritesNothing) {
  RedirectedConsole c;
  c.console.print_text("ab");
  c.console.clear_screen();
  EXPECT_EQ(c.log(), "ab");
}

TEST(ConsoleOverStreams, PrintLineOfTheEmptyTextIsALineEndAlone) {
  RedirectedConsole c;
  // Only print_line adds a line end to an empty text; print_text then writes nothing.
  c.console.print_line("");
  c.console.print_text("");
  EXPECT_EQ(c.log(), "\r\n");
}

}  // namespace
}  // namespace de103::console
