#include "console/terminal_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/key_events.h"

namespace de103::console {
namespace {

using testing::describe;

std::string action(KeyAction action) {
  return describe(KeyEvent{Key{action}});
}
std::string typed(unsigned char byte) {
  return describe(KeyEvent{Key{KeyAction::type, byte}});
}
std::string run_key(RunKey key) {
  return describe(KeyEvent{Key{KeyAction::ignored}, key});
}

// Feeds the bytes one by one; only the last may complete a key, and the decoder is then ready
// for the next key.
std::string decode(TerminalKeyDecoder& decoder, std::string_view bytes) {
  std::optional<KeyEvent> event;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    event = decoder.feed(static_cast<unsigned char>(bytes[i]));
    if (i + 1 < bytes.size() && event) return "early " + describe(event);
  }
  return describe(event);
}

TEST(TerminalKeyDecoder, SequencesOfTheTerminalsInUse) {
  const struct {
    std::string bytes;
    std::string key;
  } cases[] = {
      // Arrows in both cursor-key modes; Up and Down have no function.
      {"\x1b[A", action(KeyAction::bell)},
      {"\x1b[B", action(KeyAction::bell)},
      {"\x1b[C", action(KeyAction::right)},
      {"\x1b[D", action(KeyAction::left)},
      {"\x1bOA", action(KeyAction::bell)},
      {"\x1bOC", action(KeyAction::right)},
      {"\x1bOD", action(KeyAction::left)},
      {"\x1b[1;5C", action(KeyAction::word_right)},
      {"\x1b[1;5D", action(KeyAction::word_left)},
      // Home and End: xterm's two forms, and tmux/screen's and the Linux console's.
      {"\x1b[H", action(KeyAction::home)},
      {"\x1bOH", action(KeyAction::home)},
      {"\x1b[1~", action(KeyAction::home)},
      {"\x1b[7~", action(KeyAction::home)},
      {"\x1b[F", action(KeyAction::end)},
      {"\x1bOF", action(KeyAction::end)},
      {"\x1b[4~", action(KeyAction::end)},
      {"\x1b[8~", action(KeyAction::end)},
      {"\x1b[1;5F", action(KeyAction::erase_to_end)},
      {"\x1b[1;5H", action(KeyAction::bell)},
      {"\x1b[2~", action(KeyAction::insert)},
      {"\x1b[3~", action(KeyAction::erase)},
      {"\x1b[5~", action(KeyAction::bell)},
      {"\x1b[6~", action(KeyAction::bell)},
      {"\x1b[6;5~", action(KeyAction::bell)},
      {"\x1b[Z", action(KeyAction::bell)},
      // F1 to F12 do nothing at all, in xterm's and in the Linux console's forms.
      {"\x1bOP", action(KeyAction::ignored)},
      {"\x1bOS", action(KeyAction::ignored)},
      {"\x1b[11~", action(KeyAction::ignored)},
      {"\x1b[15~", action(KeyAction::ignored)},
      {"\x1b[17~", action(KeyAction::ignored)},
      {"\x1b[21~", action(KeyAction::ignored)},
      {"\x1b[23~", action(KeyAction::ignored)},
      {"\x1b[24~", action(KeyAction::ignored)},
      {"\x1b[[A", action(KeyAction::ignored)},
      {"\x1b[[E", action(KeyAction::ignored)},
      // Alt combinations, and sequences of keys without a function, sound the bell.
      {"\x1bx", action(KeyAction::bell)},
      {"\x1b"
       "1",
       action(KeyAction::bell)},
      {"\x1b[1;3C", action(KeyAction::bell)},
      {"\x1b[99~", action(KeyAction::bell)},
      // The keys that act during the whole run, where a terminal sends them.
      {"\x1b[57362u", run_key(RunKey::pause)},
      {"\x1b[57362;5u", run_key(RunKey::break_request)},
      {"\x1b[57361;5u", run_key(RunKey::printer_copy)},
      // With Alt held down, Pause and Ctrl+Break do not act.
      {"\x1b[57362;3u", action(KeyAction::ignored)},
      {"\x1b[57362;7u", action(KeyAction::ignored)},
      // Single bytes: Backspace in both forms, LF as Ctrl+J, the control-key twins, characters.
      {"\x7f", action(KeyAction::backspace)},
      {"\x08", action(KeyAction::backspace)},
      {"\n", action(KeyAction::nothing)},
      {"\r", action(KeyAction::enter)},
      {"\x03", action(KeyAction::break_run)},
      {"\t", action(KeyAction::tab)},
      {"\x14", action(KeyAction::function_line)},
      {"\x15", action(KeyAction::escape)},
      {"\x07", action(KeyAction::bell)},
      {"\x13", typed(0x13)},
      {"\x10", typed(0x10)},
      {"a", typed('a')},
      {"\xe9", typed(0xE9)},
  };
  TerminalKeyDecoder decoder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes[0] == 0x1b ? "ESC " + c.bytes.substr(1) : c.bytes);
    EXPECT_EQ(decode(decoder, c.bytes), c.key);
    EXPECT_FALSE(decoder.in_sequence());
    EXPECT_EQ(decode(decoder, "z"), typed('z'));
  }
}

TEST(TerminalKeyDecoder, LoneEscIsEscWhenNothingFollowsInTime) {
  TerminalKeyDecoder decoder;
  EXPECT_EQ(describe(decoder.feed(0x1b)), "no key");
  EXPECT_TRUE(decoder.in_sequence());
  EXPECT_EQ(describe(decoder.time_out()), action(KeyAction::escape));
  EXPECT_FALSE(decoder.in_sequence());
  EXPECT_EQ(describe(decoder.time_out()), "no key");
  EXPECT_EQ(decode(decoder, "a"), typed('a'));
}

TEST(TerminalKeyDecoder, EscEscIsOneEscAndTheStartOfTheNext) {
  const struct {
    std::string after;  // what follows the two ESCs
    std::string second;
  } cases[] = {
      {"", action(KeyAction::escape)},  // nothing follows in time: a second Esc
      {"[C", action(KeyAction::right)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    TerminalKeyDecoder decoder;
    EXPECT_EQ(describe(decoder.feed(0x1b)), "no key");
    EXPECT_EQ(describe(decoder.feed(0x1b)), action(KeyAction::escape));
    EXPECT_TRUE(decoder.in_sequence());
    const std::string second =
        c.after.empty() ? describe(decoder.time_out()) : decode(decoder, c.after);
    EXPECT_EQ(second, c.second);
    EXPECT_FALSE(decoder.in_sequence());
  }
}

TEST(TerminalKeyDecoder, IncompleteSequenceTimesOutAsOneKeyWithoutAFunction) {
  for (const std::string_view started : {"\x1b[", "\x1b[1;5", "\x1bO", "\x1b[["}) {
    SCOPED_TRACE(started.substr(1));
    TerminalKeyDecoder decoder;
    EXPECT_EQ(decode(decoder, started), "no key");
    EXPECT_TRUE(decoder.in_sequence());
    // None of its bytes is typed into the answer.
    EXPECT_EQ(describe(decoder.time_out()), action(KeyAction::bell));
    EXPECT_FALSE(decoder.in_sequence());
    EXPECT_EQ(decode(decoder, "a"), typed('a'));
  }
}

}  // namespace
}  // namespace de103::console
