/*
 * Checks LineEditor, which keeps the answer being typed, the edit position and the insert flag,
 * and changes them one key at a time. A test builds a starting state with editor_with(), applies a
 * key, and looks at the editor and at the returned Step, which tells of a bell, a switched
 * function key line and whether editing goes on. describe() puts the editor's whole state in one
 * string, so a single comparison also catches a change that the key should not have made. The
 * later tests cover the limit on the answer's length.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>

namespace de103::console {
namespace {

using Outcome = LineEditor::Outcome;

// The tests of characters and Right work with any limit that leaves room for their positions, but
// the fixed lengths in the Tab test need one from 253 to 255.
constexpr std::size_t MAX = LineEditor::MAX_ANSWER_LENGTH;

Key typed(unsigned char byte) {
  return Key{KeyAction::type, byte};
}
// The byte has a meaning only for a typed character, so it is 0 here.
Key key(KeyAction action) {
  return Key{action, 0};
}

// An editor holding `answer`, with the edit position at `position` and the insert flag set as
// asked: the answer is typed, then Home and Right place the position, then Ins sets the flag.
LineEditor editor_with(std::string_view answer, std::size_t position, bool insert) {
  // The position must not be greater than the answer's length, because Right at the end types a
  // blank and would change the answer. The answer must also fit the limit, or its last bytes would
  // be dropped.
  LineEditor editor;
  for (const char c : answer) editor.apply(typed(static_cast<unsigned char>(c)));
  editor.apply(key(KeyAction::home));
  for (std::size_t i = 0; i < position; ++i) editor.apply(key(KeyAction::right));
  // Ins comes last because Home and Right set the flag to false; applied before them, it would be
  // lost.
  if (insert) editor.apply(key(KeyAction::insert));
  return editor;
}

std::string describe(const LineEditor& editor) {
  // The quotation marks make blanks at the end of the answer visible, as Tab and Right leave them
  // there.
  return "«" + std::string(editor.answer()) + "» at " + std::to_string(editor.position()) +
         (editor.insert() ? ", inserting" : ", overwriting");
}

TEST(LineEditor, StartsEmptyWithTheInsertFlagFalse) {
  const LineEditor editor;
  EXPECT_EQ(editor.answer(), "");
  EXPECT_EQ(editor.position(), 0u);
  EXPECT_FALSE(editor.insert());
}

// The other tests rest on this helper, so a mistake in it is reported here and not only as odd
// failures elsewhere.
TEST(LineEditor, EditorHelperBuildsTheStateAsked) {
  const LineEditor editor = editor_with("abc", 1, true);
  EXPECT_EQ(describe(editor), "«abc» at 1, inserting");
}

// Enter, Ctrl+T and the moves by words are not in this table; they have tests of their own below.
// In the Tab case at position 2 of "abcdefghij", 8 - 2 = 6 blanks replace c to h and leave "ij"
// when overwriting, but push "cdefghij" to the right when inserting. At position 9, 7 blanks
// replace the j and add 6 bytes, which makes 16.
TEST(LineEditor, EveryKey) {
  const struct {
    std::string answer;
    std::size_t position;
    bool insert;
    Key key;
    std::string after;  // as describe() shows it
    // The defaults stand for a key that is taken quietly and leaves editing open, so a case names
    // these two only where it differs.
    bool bell = false;
    Outcome outcome = Outcome::editing;
  } cases[] = {
      // Characters: overwrite with the flag false, insert with it true; at the end, added.
      {"", 0, false, typed('a'), "«a» at 1, overwriting"},
      {"abc", 3, false, typed('d'), "«abcd» at 4, overwriting"},
      {"abc", 1, false, typed('X'), "«aXc» at 2, overwriting"},
      {"abc", 1, true, typed('X'), "«aXbc» at 2, inserting"},
      {"abc", 3, true, typed('d'), "«abcd» at 4, inserting"},
      {"ab", 2, false, typed(0xFF), "«ab\xFF» at 3, overwriting"},
      {"ab", 2, false, typed(0x1A), "«ab\x1A» at 3, overwriting"},
      // Backspace: the byte before the position; at 0 the byte at it; nothing on an empty answer.
      {"abc", 3, false, key(KeyAction::backspace), "«ab» at 2, overwriting"},
      {"abc", 2, true, key(KeyAction::backspace), "«ac» at 1, inserting"},
      {"abc", 0, false, key(KeyAction::backspace), "«bc» at 0, overwriting"},
      {"abc", 0, true, key(KeyAction::backspace), "«bc» at 0, inserting"},
      {"", 0, false, key(KeyAction::backspace), "«» at 0, overwriting"},
      // Del: the byte at the position; nothing at the end.
      {"abc", 1, true, key(KeyAction::erase), "«ac» at 1, inserting"},
      {"abc", 0, false, key(KeyAction::erase), "«bc» at 0, overwriting"},
      {"abc", 3, false, key(KeyAction::erase), "«abc» at 3, overwriting"},
      {"", 0, false, key(KeyAction::erase), "«» at 0, overwriting"},
      // Left and Right; Right at the end types a blank.
      {"abc", 2, true, key(KeyAction::left), "«abc» at 1, overwriting"},
      {"abc", 0, true, key(KeyAction::left), "«abc» at 0, overwriting"},
      {"abc", 1, true, key(KeyAction::right), "«abc» at 2, overwriting"},
      {"abc", 3, true, key(KeyAction::right), "«abc » at 4, overwriting"},
      {"", 0, false, key(KeyAction::right), "« » at 1, overwriting"},
      // Home, End, Ctrl+End, Esc.
      {"abc", 2, true, key(KeyAction::home), "«abc» at 0, overwriting"},
      {"abc", 1, true, key(KeyAction::end), "«abc» at 3, overwriting"},
      {"abcde", 2, true, key(KeyAction::erase_to_end), "«ab» at 2, overwriting"},
      {"abc", 3, false, key(KeyAction::erase_to_end), "«abc» at 3, overwriting"},
      {"abcde", 0, false, key(KeyAction::erase_to_end), "«» at 0, overwriting"},
      {"abc", 2, true, key(KeyAction::escape), "«» at 0, overwriting"},
      // Ins switches the flag.
      {"abc", 1, false, key(KeyAction::insert), "«abc» at 1, inserting"},
      {"abc", 1, true, key(KeyAction::insert), "«abc» at 1, overwriting"},
      // Tab: 8 - (position mod 8) blanks, typed as characters are.
      {"abc", 3, false, key(KeyAction::tab), "«abc     » at 8, overwriting"},
      {"abcdefgh", 8, true, key(KeyAction::tab), "«abcdefgh        » at 16, inserting"},
      {"", 0, false, key(KeyAction::tab), "«        » at 8, overwriting"},
      {"abcdefghij", 2, false, key(KeyAction::tab), "«ab      ij» at 8, overwriting"},
      {"abcdefghij", 7, false, key(KeyAction::tab), "«abcdefg ij» at 8, overwriting"},
      {"abcdefghij", 2, true, key(KeyAction::tab), "«ab      cdefghij» at 8, inserting"},
      {"abcdefghij", 9, false, key(KeyAction::tab), "«abcdefghi       » at 16, overwriting"},
      // Ctrl+C: the position to the end, then the break.
      {"abc", 1, true, key(KeyAction::break_run), "«abc» at 3, overwriting", false,
       Outcome::break_requested},
      // Ctrl+J: only the flag. F1 to F12: nothing at all. A key without a function: the bell.
      {"abc", 1, true, key(KeyAction::nothing), "«abc» at 1, overwriting"},
      {"abc", 1, true, key(KeyAction::ignored), "«abc» at 1, inserting"},
      {"abc", 1, true, key(KeyAction::bell), "«abc» at 1, inserting", true},
  };
  for (const auto& c : cases) {
    LineEditor editor = editor_with(c.answer, c.position, c.insert);
    // The trace must be made before the key is applied, so that a failure shows the state the key
    // started from.
    SCOPED_TRACE(describe(editor) + ", key " + std::to_string(static_cast<int>(c.key.action)));
    const LineEditor::Step step = editor.apply(c.key);
    EXPECT_EQ(describe(editor), c.after);
    EXPECT_EQ(step.bell, c.bell);
    EXPECT_EQ(step.outcome, c.outcome);
    // Ctrl+T alone may report a switched line, so this holds for all cases here.
    EXPECT_FALSE(step.function_line_switched);
  }
}

// The position is 1 when Enter comes, and the bytes after it still belong to the answer.
TEST(LineEditor, EnterTakesTheWholeAnswerWhereverThePositionStands) {
  LineEditor editor = editor_with("abc", 1, true);
  const LineEditor::Step step = editor.apply(key(KeyAction::enter));
  EXPECT_EQ(step.outcome, Outcome::entered);
  EXPECT_FALSE(step.bell);
  EXPECT_EQ(editor.answer(), "abc");
  EXPECT_FALSE(editor.insert());
}

// Unlike Home or Left, this key leaves the insert flag true, so the user can go on inserting after
// it.
TEST(LineEditor, CtrlTSwitchesTheFunctionKeyLineAndNothingElse) {
  LineEditor editor = editor_with("abc", 1, true);
  const LineEditor::Step step = editor.apply(key(KeyAction::function_line));
  EXPECT_TRUE(step.function_line_switched);
  EXPECT_FALSE(step.bell);
  EXPECT_EQ(step.outcome, Outcome::editing);
  EXPECT_EQ(describe(editor), "«abc» at 1, inserting");
}

// Characters, Backspace, Del and Tab keep the flag. The moves, Ctrl+End, Esc, Enter and the break
// set it to false. Keys that are ignored or only sound the bell leave it alone, but
// KeyAction::nothing clears it, which is its one effect. Ins ends at false because it switches;
// its way from false to true is in the table of EveryKey.
TEST(LineEditor, InsertFlagChangesExactlyAsTheKeysSay) {
  const struct {
    Key key;
    bool insert_after;  // starting from true
  } cases[] = {
      {typed('x'), true},
      {key(KeyAction::enter), false},
      {key(KeyAction::backspace), true},
      {key(KeyAction::erase), true},
      {key(KeyAction::left), false},
      {key(KeyAction::right), false},
      {key(KeyAction::word_left), false},
      {key(KeyAction::word_right), false},
      {key(KeyAction::home), false},
      {key(KeyAction::end), false},
      {key(KeyAction::erase_to_end), false},
      {key(KeyAction::escape), false},
      {key(KeyAction::insert), false},
      {key(KeyAction::tab), true},
      {key(KeyAction::function_line), true},
      {key(KeyAction::break_run), false},
      {key(KeyAction::nothing), false},
      {key(KeyAction::ignored), true},
      {key(KeyAction::bell), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key.action));
    // Position 2 lies inside the answer, so each move has somewhere to go on both sides and Right
    // does not type a blank.
    LineEditor editor = editor_with("ab cd", 2, true);
    editor.apply(c.key);
    EXPECT_EQ(editor.insert(), c.insert_after);
  }
}

TEST(LineEditor, WordLeftAndRight) {
  // Word bytes are 0 to 9, A to Z and a to z.
  const std::string answer = "ONE  TWO-3x \xC4q_r";
  // Words start at 0, 5, 9, 13 and 15; the blanks, "-", byte C4h and "_" part them. Left goes to
  // the nearest start before the position, or to 0, and Right to the nearest start after it, or to
  // the end. From 8, on the "-", that is 5 and 9; from 15 Right finds no further word and goes to
  // 16.
  const struct {
    std::size_t from;
    std::size_t left;
    std::size_t right;
  } cases[] = {
      {0, 0, 5},  {1, 0, 5},   {3, 0, 5},   {4, 0, 5},   {5, 0, 9},    {6, 5, 9},    {8, 5, 9},
      {9, 5, 13}, {11, 9, 13}, {12, 9, 13}, {13, 9, 15}, {14, 13, 15}, {15, 13, 16}, {16, 15, 16},
  };
  // A hex escape takes in every hex digit that follows it. The q after \xC4 is not one, and the
  // size confirms that the positions in the table fit the answer.
  ASSERT_EQ(answer.size(), 16u);
  for (const auto& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.from));
    LineEditor left = editor_with(answer, c.from, false);
    left.apply(key(KeyAction::word_left));
    EXPECT_EQ(left.position(), c.left);
    // A second editor is needed because the first has already moved away from c.from.
    LineEditor right = editor_with(answer, c.from, false);
    right.apply(key(KeyAction::word_right));
    EXPECT_EQ(right.position(), c.right);
    // At 16 the word move stays where it is and, unlike plain Right, adds no blank.
    EXPECT_EQ(right.answer(), answer);
  }
}

TEST(LineEditor, WordBytesEndExactlyAtTheEdgesOfTheirThreeRanges) {
  // Between two word bytes, a word byte joins them into one word; any other byte parts them.
  const struct {
    // Each range is tested with its first and last byte and with the neighbours just outside: "/"
    // and ":" around the digits, "@" and "[" around the capitals, "`" and "{" around the small
    // letters.
    char byte;
    bool word;
  } cases[] = {
      {'/', false}, {'0', true},  {'9', true},  {':', false}, {'@', false}, {'A', true},
      {'Z', true},  {'[', false}, {'`', false}, {'a', true},  {'z', true},  {'{', false},
  };
  for (const auto& c : cases) {
    // Starting from a std::string makes + join text; a literal plus a char would move a pointer.
    const std::string answer = std::string("x") + c.byte + "x";
    SCOPED_TRACE(answer);
    LineEditor right = editor_with(answer, 0, false);
    right.apply(key(KeyAction::word_right));
    // "x0x" is one word, so Right runs from 0 to the end at 3. In "x/x" it stops at 2, where the
    // second word starts, and Left from 3 stops there too.
    EXPECT_EQ(right.position(), c.word ? 3u : 2u);
    LineEditor left = editor_with(answer, 3, false);
    left.apply(key(KeyAction::word_left));
    EXPECT_EQ(left.position(), c.word ? 0u : 2u);
  }
}

// Esc only empties the answer and leaves editing open, so it takes Enter to hand the empty answer
// over.
TEST(LineEditor, EscThenEnterGivesTheEmptyAnswer) {
  LineEditor editor = editor_with("ZK.CSV", 6, false);
  editor.apply(key(KeyAction::escape));
  const LineEditor::Step step = editor.apply(key(KeyAction::enter));
  EXPECT_EQ(step.outcome, Outcome::entered);
  EXPECT_EQ(editor.answer(), "");
}

TEST(LineEditor, CharacterThatWouldPassTheLimitSoundsTheBellAndIsDropped) {
  const std::string full(MAX, 'x');
  LineEditor editor;
  // Exactly MAX characters go in without a bell, which fixes the limit as the greatest length
  // allowed and not the first one refused.
  for (std::size_t i = 0; i < MAX; ++i) {
    EXPECT_FALSE(editor.apply(typed('x')).bell);
  }
  const LineEditor::Step step = editor.apply(typed('y'));
  EXPECT_TRUE(step.bell);
  EXPECT_EQ(editor.answer(), full);
  EXPECT_EQ(editor.position(), MAX);

  // Overwriting inside a full answer adds nothing and is allowed; inserting is not.
  LineEditor overwrite = editor_with(full, 10, false);
  EXPECT_FALSE(overwrite.apply(typed('y')).bell);
  // 10 + 1 + (MAX - 11) bytes make MAX again, so the length has not changed.
  EXPECT_EQ(overwrite.answer(), std::string(10, 'x') + "y" + std::string(MAX - 11, 'x'));
  LineEditor insert = editor_with(full, 10, true);
  EXPECT_TRUE(insert.apply(typed('y')).bell);
  // A refused character must leave everything as it was, the position and the insert flag
  // included; a fresh editor in the same state serves as the expected value.
  EXPECT_EQ(describe(insert), describe(editor_with(full, 10, true)));
}

// Here Right would type a blank, so it meets the same limit as a character. Within the answer it
// only moves and is free of the limit.
TEST(LineEditor, RightAtTheEndOfAFullAnswerSoundsTheBell) {
  LineEditor editor = editor_with(std::string(MAX, 'x'), MAX, false);
  EXPECT_TRUE(editor.apply(key(KeyAction::right)).bell);
  EXPECT_EQ(editor.answer().size(), MAX);
  EXPECT_EQ(editor.position(), MAX);

  LineEditor inside = editor_with(std::string(MAX, 'x'), 3, false);
  EXPECT_FALSE(inside.apply(key(KeyAction::right)).bell);
  EXPECT_EQ(inside.position(), 4u);
}

// What counts is the length after the Tab, not the number of blanks. At 240 a Tab is 8 blanks:
// over 245 bytes it replaces 5 and adds 3, which fits at 248, while inserted into 253 bytes it
// would make 261 and is refused.
TEST(LineEditor, TabThatWouldPassTheLimitIsDroppedWhole) {
  const struct {
    std::size_t length;
    std::size_t position;
    bool insert;
    bool accepted;
    std::size_t length_after;
  } cases[] = {
      {250, 250, false, false, 250},  // 6 blanks would make 256
      {248, 248, false, false, 248},  // 8 blanks would make 256
      {247, 247, false, true, 248},   // 1 blank makes 248
      {245, 240, false, true, 248},   // overwrites 5, adds 3
      {253, 240, false, true, 253},   // overwrites 8, adds nothing
      {253, 240, true, false, 253},   // would insert 8
      {250, 248, false, false, 250},  // overwrites 2, would add 6
      {MAX, 0, false, true, MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.position) +
                 (c.insert ? " inserting" : " overwriting"));
    const std::string answer(c.length, 'x');
    LineEditor editor = editor_with(answer, c.position, c.insert);
    const LineEditor::Step step = editor.apply(key(KeyAction::tab));
    EXPECT_EQ(step.bell, !c.accepted);
    EXPECT_EQ(editor.answer().size(), c.length_after);
    if (c.accepted) {
      // The next multiple of 8 after the position: 247 + 8 - 7 = 248, and 240 + 8 - 0 = 248.
      EXPECT_EQ(editor.position(), c.position + 8 - c.position % 8);
    } else {
      // No blank may be left behind by a refused Tab, not even those that would still have fitted.
      EXPECT_EQ(editor.answer(), answer);
      EXPECT_EQ(editor.position(), c.position);
    }
  }
}

}  // namespace
}  // namespace de103::console
