// The two prompts fed byte by byte from a redirected standard input: every byte one key press,
// the final answer written after Enter, "Redo from start", the bell and Ctrl+C.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace de103::e2e {
namespace {

const std::string FIRST_PROMPT = "ENTER INPUT .CSV FILE NAME? ";
const std::string LAST_PROMPT = "PRESS CR TO CONTINUE? ";
const std::string CLOSING = "\r\nFINISHED\r\n\r\n";

struct DialogueCase {
  const char* name;
  std::string input;
  std::string dialogue;  // everything after the banner
};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const DialogueCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<DialogueCase> dialogue_cases() {
  const std::string redo = "\r\nRedo from start\r\n";
  return {
      {"PlainAnswers", "zk.csv\r\r", finished_dialogue("zk.csv")},
      {"LineFeedsDoNothing", "zk.csv\r\n\n\r\n", finished_dialogue("zk.csv")},
      {"BackspaceDeletes", "zx\bk.csv\r\r", finished_dialogue("zk.csv")},
      {"BackspaceOnEmptyAnswerDoesNothing", "\b\bzk.csv\r\r", finished_dialogue("zk.csv")},
      {"EscapeEmptiesTheAnswer", "old\x1bzk.csv\r\r", finished_dialogue("zk.csv")},
      {"CtrlUEmptiesTheAnswer", "old\x15zk.csv\r\r", finished_dialogue("zk.csv")},
      {"HomeThenTypingOverwrites", "xk.csv\x0bz\r\r", finished_dialogue("zk.csv")},
      {"InsertAfterHomeInserts", "k.csv\x0b\x12z\r\r", finished_dialogue("zk.csv")},
      {"LeftThenCtrlEndCutsTheRest", "zk.csvjunk\x1d\x1d\x1d\x1d\x05\r\r",
       finished_dialogue("zk.csv")},
      // The answer is written as typed; its value loses the blanks and the quotation marks.
      {"BlanksAroundTheName", "  zk.csv  \r\r", finished_dialogue("  zk.csv  ")},
      {"QuotedName", "\"zk.csv\"\r\r", finished_dialogue("\"zk.csv\"")},
      // A key without an effect sounds the bell at once; the answer goes out after Enter.
      {"BellForAKeyWithoutEffect", "zk\x07.csv\r\r",
       FIRST_PROMPT + "\x07" + "zk.csv\r\n" + CLOSING + LAST_PROMPT + "\r\n"},
      {"RightAtTheEndTypesABlank", "zk.csv\x1c\r\r", finished_dialogue("zk.csv ")},
      // The answer holds at most 255 bytes; what would pass that rings and is dropped whole.
      {"ByteBeyondTheLimit", "zk.csv" + std::string(249, ' ') + "x\r\r",
       FIRST_PROMPT + "\x07" + "zk.csv" + std::string(249, ' ') + "\r\n" + CLOSING + LAST_PROMPT +
           "\r\n"},
      {"TabBeyondTheLimit", "zk.csv" + std::string(247, ' ') + "\t\r\r",
       FIRST_PROMPT + "\x07" + "zk.csv" + std::string(247, ' ') + "\r\n" + CLOSING + LAST_PROMPT +
           "\r\n"},
      {"RedoAfterAComma", "A,B\rzk.csv\r\r",
       FIRST_PROMPT + "A,B\r\n" + redo + finished_dialogue("zk.csv")},
      {"RedoAfterTextBehindTheClosingQuote", "\"AB\"C\rzk.csv\r\r",
       FIRST_PROMPT + "\"AB\"C\r\n" + redo + finished_dialogue("zk.csv")},
      {"RedoAtTheLastPrompt", "zk.csv\rA,B\r\r",
       FIRST_PROMPT + "zk.csv\r\n" + CLOSING + LAST_PROMPT + "A,B\r\n" + redo + LAST_PROMPT +
           "\r\n"},
      {"LastAnswerIsIgnored", "zk.csv\rwhatever\r",
       FIRST_PROMPT + "zk.csv\r\n" + CLOSING + LAST_PROMPT + "whatever\r\n"},
      {"CtrlZIsTyped", "zk.csv\r\x1a\r",
       FIRST_PROMPT + "zk.csv\r\n" + CLOSING + LAST_PROMPT + "\x1a\r\n"},
      {"TabTypesBlanksToTheNextStop", "zk.csv\rab\t\r",
       FIRST_PROMPT + "zk.csv\r\n" + CLOSING + LAST_PROMPT + "ab      \r\n"},
  };
}

class Dialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, ShowsTheFinalAnswersAndConverts) {
  TempDir dir;
  dir.write("zk.csv", example_input());

  const RunResult run = run_de103(dir, GetParam().input);

  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(run.out, banner() + GetParam().dialogue);
  EXPECT_EQ(dir.read("ZK.TXT"), example_report());
}

INSTANTIATE_TEST_SUITE_P(Keys, Dialogue, ::testing::ValuesIn(dialogue_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Ctrl+C at a prompt ---------------------------------------------------------------------

struct BreakCase {
  const char* name;
  std::string input;
  std::string dialogue;
  bool report_written;
};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class CtrlC : public ::testing::TestWithParam<BreakCase> {};

TEST_P(CtrlC, BreaksRightWhereTheOutputStands) {
  const BreakCase& c = GetParam();
  TempDir dir;
  dir.write("zk.csv", example_input());
  Snapshot expected = snapshot(dir);
  if (c.report_written) expected["ZK.TXT"] = example_report();

  const RunResult run = run_de103(dir, c.input);

  ASSERT_FALSE(run.timed_out) << describe(run);
  EXPECT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(run.out, banner() + c.dialogue);
  EXPECT_EQ(snapshot(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, CtrlC,
    ::testing::Values(
        // The unentered answer never reaches the output.
        BreakCase{"WhileTypingTheName", "zk.cs\x03zk.csv\r\r", FIRST_PROMPT + "*Break*", false},
        BreakCase{"AtTheLastPrompt", "zk.csv\r\x03",
                  FIRST_PROMPT + "zk.csv\r\n" + CLOSING + LAST_PROMPT + "*Break*", true},
        BreakCase{"AfterTypingAtTheLastPrompt", "zk.csv\rab\x03\r",
                  FIRST_PROMPT + "zk.csv\r\n" + CLOSING + LAST_PROMPT + "*Break*", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace de103::e2e
