#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "console/byte_stream_fakes.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "console/stream_console.h"
#include "run/run_error.h"

namespace de103::console {
namespace {

using testing::CapturedOutput;

constexpr std::size_t MAX = LineEditor::MAX_ANSWER_LENGTH;

// An editor holding `length` x's, the edit position at `position`, the insert flag as asked.
LineEditor editor_with(std::size_t length, std::size_t position, bool insert) {
  LineEditor editor;
  for (std::size_t i = 0; i < length; ++i) editor.apply(Key{KeyAction::type, 'x'});
  editor.apply(Key{KeyAction::home});
  for (std::size_t i = 0; i < position; ++i) editor.apply(Key{KeyAction::right});
  if (insert) editor.apply(Key{KeyAction::insert});
  return editor;
}

TEST(LineEditorGroup, GroupThatWouldPassTheLimitIsRefusedWholeWithOneBell) {
  const struct {
    std::size_t length;
    std::size_t position;
    bool insert;
    std::size_t group;
    bool taken;
  } cases[] = {
      {MAX - 5, MAX - 5, false, 5, true},
      {MAX - 5, MAX - 5, false, 6, false},
      {MAX - 16, MAX - 16, false, 16, true},
      {MAX - 15, MAX - 15, false, 16, false},
      // With the insert flag false only the growth counts: bytes typed over the answer's own
      // bytes do not make it longer.
      {MAX, 0, false, 16, true},
      {MAX, MAX - 5, false, 5, true},
      {MAX, MAX - 5, false, 6, false},
      {MAX - 4, MAX - 16, false, 16, true},
      {MAX - 4, MAX - 16, false, 16 - 4 + 5, false},
      // With it true every byte counts.
      {MAX - 5, 0, true, 5, true},
      {MAX - 5, 0, true, 6, false},
      {MAX, 0, true, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes, position " + std::to_string(c.position) +
                 (c.insert ? ", inserting " : ", overwriting ") + std::to_string(c.group));
    LineEditor editor = editor_with(c.length, c.position, c.insert);
    const std::string group(c.group, 'y');
    const LineEditor::Step step = editor.apply_group(group);
    EXPECT_EQ(step.bell, !c.taken);
    EXPECT_EQ(step.outcome, LineEditor::Outcome::editing);
    std::string expected(c.length, 'x');
    std::size_t position = c.position;
    if (c.taken) {
      if (c.insert) {
        expected.insert(c.position, group);
      } else {
        expected.replace(c.position, std::min(c.group, c.length - c.position), group);
      }
      position += c.group;
    }
    EXPECT_EQ(editor.answer(), expected);
    EXPECT_EQ(editor.position(), position);
    EXPECT_EQ(editor.insert(), c.insert);
  }
}

// Keys that arrive in bursts, as fast typing or a paste leaves them waiting in the keyboard's
// queue: the typed characters that follow the first key of a burst are waiting already.
class BurstKeys final : public KeyInput {
 public:
  void burst(std::string_view bytes) {
    for (const char byte : bytes) keys_.push_back({*key_of_byte(byte), bursts_});
    ++bursts_;
  }
  void one_by_one(std::string_view bytes) {
    for (const char byte : bytes) burst(std::string(1, byte));
  }

  Key next_key(const run::CallSite& where) override {
    if (keys_.empty()) run::fail_run(run::INPUT_PAST_END, where);
    current_ = keys_.front().burst;
    const Key key = keys_.front().key;
    keys_.pop_front();
    return key;
  }
  std::optional<Key> waiting_character() override {
    if (keys_.empty() || keys_.front().burst != current_ ||
        keys_.front().key.action != KeyAction::type) {
      return std::nullopt;
    }
    const Key key = keys_.front().key;
    keys_.pop_front();
    return key;
  }
  void discard_waiting() override {}
  void wait_any_key() override {}

 private:
  struct Waiting {
    Key key;
    int burst;
  };
  std::deque<Waiting> keys_;
  int bursts_ = 0;
  int current_ = -1;
};

TEST(LineEditorGroup, ConsoleTypesWaitingCharactersInGroupsOfUpTo16) {
  const struct {
    const char* name;
    std::string one_by_one;  // typed first, each key alone
    std::string burst;       // then these, waiting together
    std::string answer;
    int bells;
  } cases[] = {
      {"a group that reaches the limit", std::string(MAX - 5, 'x'), std::string(5, 'y'),
       std::string(MAX - 5, 'x') + std::string(5, 'y'), 0},
      {"a group that would pass it", std::string(MAX - 5, 'x'), std::string(6, 'y'),
       std::string(MAX - 5, 'x'), 1},
      // 20 waiting: a group of 16 that would pass the limit, then a group of the 4 left.
      {"more than 16 waiting", std::string(MAX - 15, 'x'), std::string(16, 'y') + "zzzz",
       std::string(MAX - 15, 'x') + "zzzz", 1},
      {"a group over the answer's own bytes", std::string(MAX, 'x') + "\x0B", std::string(16, 'y'),
       std::string(16, 'y') + std::string(MAX - 16, 'x'), 0},
      {"a group inserted", std::string(MAX - 5, 'x') + "\x0B\x12", std::string(6, 'y'),
       std::string(MAX - 5, 'x'), 1},
      // Keys that come one by one are taken one by one: the first five fit.
      {"the same keys one by one", std::string(MAX - 5, 'x') + std::string(6, 'y'), "",
       std::string(MAX - 5, 'x') + std::string(5, 'y'), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedOutput out;
    StreamConsoleOutput output(out, StreamConsoleOutput::REDIRECTED_WIDTH);
    BurstKeys keys;
    Console console(output, keys);
    keys.one_by_one(c.one_by_one);
    if (!c.burst.empty()) keys.burst(c.burst);
    keys.burst("\r");
    EXPECT_EQ(console.prompt_line("P"), c.answer);
    output.flush();
    EXPECT_EQ(std::count(out.log.begin(), out.log.end(), '\a'), c.bells);
  }
}

}  // namespace
}  // namespace de103::console
