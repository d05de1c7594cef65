/*
 * Checks key_of_record(), which turns a console's key record into a key event, by comparing the
 * text that describe() makes of events. A record is given as key code, character and control
 * state. The first test feeds a terminal's bytes for the same key to TerminalKeyDecoder and
 * expects the same text from both, so the two decoders are held to each other. The second covers
 * records without a terminal counterpart, whose expected text is written out or built by action()
 * and typed().
 */
#include "console/key_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/key_events.h"
#include "console/terminal_keys.h"

namespace de103::console {
namespace {

using platform::KeyRecord;

// Bits of a record's control state, joined with | where several apply. The lock bits say only that
// a lock is on and must not change what a key does: Pause decodes alike with and without NUM_LOCK.
constexpr std::uint32_t LEFT_CTRL = platform::CONTROL_STATE_LEFT_CTRL;
constexpr std::uint32_t RIGHT_CTRL = platform::CONTROL_STATE_RIGHT_CTRL;
constexpr std::uint32_t LEFT_ALT = platform::CONTROL_STATE_LEFT_ALT;
constexpr std::uint32_t RIGHT_ALT = platform::CONTROL_STATE_RIGHT_ALT;
constexpr std::uint32_t SHIFT = platform::CONTROL_STATE_SHIFT;
constexpr std::uint32_t ENHANCED = platform::CONTROL_STATE_ENHANCED;
constexpr std::uint32_t NUM_LOCK = platform::CONTROL_STATE_NUM_LOCK_ON;
constexpr std::uint32_t CAPS_LOCK = platform::CONTROL_STATE_CAPS_LOCK_ON;
constexpr std::uint32_t SCROLL_LOCK = platform::CONTROL_STATE_SCROLL_LOCK_ON;

using testing::describe;

// What a terminal's decoder makes of the bytes the terminal sends for the same key: a lone Esc
// is complete once no byte follows.
std::string decoded(std::string_view bytes) {
  // A new decoder for each call keeps the state of one case out of the next.
  TerminalKeyDecoder decoder;
  std::optional<KeyEvent> event;
  // Each byte's result replaces the one before, so the bytes must spell a single key: of ESC [ D,
  // the result after the D is the one that counts.
  for (const char byte : bytes) event = decoder.feed(static_cast<unsigned char>(byte));
  // After a lone Esc the decoder still waits for the rest of a sequence; only the time-out makes a
  // key of it.
  if (decoder.in_sequence()) event = decoder.time_out();
  return describe(event);
}

std::string action(KeyAction action) {
  // describe() looks at the run key first, so this text matches only an event that asks for no run
  // key.
  return describe(KeyEvent{Key{action}});
}
std::string typed(unsigned char byte) {
  // The byte appears in decimal: typed(0xE1) ends in "byte 225".
  return describe(KeyEvent{Key{KeyAction::type, byte}});
}

// Key-down records as Windows consoles report them (wine's console among them, which gives
// Esc no character and makes the Ctrl key's own record come first), each beside the bytes that
// a terminal sends for the same key: both must decode to the same key.
TEST(KeyRecords, DecodeAsTheTerminalsBytesForTheSameKey) {
  // In the terminal's sequences the number after the semicolon is 1, plus 1 for Shift, 2 for Alt
  // and 4 for Ctrl: Ctrl+Alt+Break has 1 + 2 + 4 = 7. The two sides need not hold the same byte,
  // as Backspace is character 8 in the record and 7Fh from the terminal. ENHANCED must make no
  // difference between a key and its keypad twin: Left and keypad 4 both stand beside ESC [ D.
  const struct {
    const char* name;
    KeyRecord record;
    std::string terminal;
  } cases[] = {
      {"a", {0x41, 'a', 0}, "a"},
      {"Shift+A", {0x41, 'A', SHIFT}, "A"},
      {"A with Caps Lock on", {0x41, 'A', CAPS_LOCK}, "A"},
      {"blank", {0x20, ' ', 0}, " "},
      {"e acute, in code page 437", {0xDE, 0x82, 0}, "\x82"},
      {"keypad 7 with Num Lock on", {0x67, '7', NUM_LOCK}, "7"},
      {"Enter", {0x0D, '\r', 0}, "\r"},
      {"keypad Enter", {0x0D, '\r', ENHANCED}, "\r"},
      {"Ctrl+M", {0x4D, '\r', LEFT_CTRL}, "\r"},
      {"Ctrl+Enter, an LF: Ctrl+J", {0x0D, '\n', LEFT_CTRL}, "\n"},
      {"Ctrl+J", {0x4A, '\n', LEFT_CTRL}, "\n"},
      {"Backspace", {0x08, 8, 0}, "\x7f"},
      {"Ctrl+Backspace", {0x08, 127, LEFT_CTRL}, "\x7f"},
      {"Ctrl+H", {0x48, 8, LEFT_CTRL}, "\x08"},
      {"Tab", {0x09, '\t', 0}, "\t"},
      {"Ctrl+I", {0x49, '\t', LEFT_CTRL}, "\t"},
      {"Shift+Tab", {0x09, '\t', SHIFT}, "\x1b[Z"},
      {"Esc", {0x1B, 27, 0}, "\x1b"},
      {"Esc without its character (wine)", {0x1B, 0, 0}, "\x1b"},
      {"Ctrl+[", {0xDB, 27, LEFT_CTRL}, "\x1b"},
      {"Ctrl+U", {0x55, 21, LEFT_CTRL}, "\x15"},
      {"Ctrl+C", {0x43, 3, LEFT_CTRL}, "\x03"},
      {"Ctrl+C with the right Ctrl key", {0x43, 3, RIGHT_CTRL}, "\x03"},
      {"Ctrl+S, typed", {0x53, 19, LEFT_CTRL}, "\x13"},
      {"Ctrl+P, typed", {0x50, 16, LEFT_CTRL}, "\x10"},
      {"Ctrl+T", {0x54, 20, LEFT_CTRL}, "\x14"},
      {"Ctrl+K", {0x4B, 11, LEFT_CTRL}, "\x0b"},
      {"Ctrl+\\", {0xDC, 28, LEFT_CTRL}, "\x1c"},
      {"Ctrl+]", {0xDD, 29, LEFT_CTRL}, "\x1d"},
      {"Ctrl+^", {0x36, 30, LEFT_CTRL | SHIFT}, "\x1e"},
      {"Ctrl+G", {0x47, 7, LEFT_CTRL}, "\x07"},
      {"Left", {0x25, 0, ENHANCED}, "\x1b[D"},
      {"keypad 4 with Num Lock off", {0x25, 0, 0}, "\x1b[D"},
      {"Right", {0x27, 0, ENHANCED}, "\x1b[C"},
      {"Up", {0x26, 0, ENHANCED}, "\x1b[A"},
      {"Down", {0x28, 0, ENHANCED}, "\x1b[B"},
      {"Ctrl+Left", {0x25, 0, LEFT_CTRL | ENHANCED}, "\x1b[1;5D"},
      {"Ctrl+Right", {0x27, 0, RIGHT_CTRL | ENHANCED}, "\x1b[1;5C"},
      {"Shift+Right", {0x27, 0, SHIFT | ENHANCED}, "\x1b[1;2C"},
      {"Home", {0x24, 0, ENHANCED}, "\x1b[H"},
      {"End", {0x23, 0, ENHANCED}, "\x1b[F"},
      {"Ctrl+Home", {0x24, 0, LEFT_CTRL | ENHANCED}, "\x1b[1;5H"},
      {"Ctrl+End", {0x23, 0, LEFT_CTRL | ENHANCED}, "\x1b[1;5F"},
      {"Ins", {0x2D, 0, ENHANCED}, "\x1b[2~"},
      {"Del", {0x2E, 0, ENHANCED}, "\x1b[3~"},
      {"keypad Del with Num Lock off", {0x2E, 0, 0}, "\x1b[3~"},
      {"keypad . with Num Lock on", {0x6E, '.', NUM_LOCK}, "."},
      {"PgUp", {0x21, 0, ENHANCED}, "\x1b[5~"},
      {"PgDn", {0x22, 0, ENHANCED}, "\x1b[6~"},
      {"Ctrl+PgDn", {0x22, 0, LEFT_CTRL | ENHANCED}, "\x1b[6;5~"},
      {"F1", {0x70, 0, 0}, "\x1bOP"},
      {"F5", {0x74, 0, 0}, "\x1b[15~"},
      {"F12", {0x7B, 0, 0}, "\x1b[24~"},
      {"Shift+F1", {0x70, 0, SHIFT}, "\x1b[1;2P"},
      {"Alt+x", {0x58, 'x', LEFT_ALT}, "\x1bx"},
      {"Alt+Left", {0x25, 0, LEFT_ALT | ENHANCED}, "\x1b[1;3D"},
      {"Pause", {0x13, 0, 0}, "\x1b[57362u"},
      {"Pause with Num Lock on", {0x13, 0, NUM_LOCK}, "\x1b[57362u"},
      {"Ctrl+Break", {0x03, 0, LEFT_CTRL | ENHANCED}, "\x1b[57362;5u"},
      {"Ctrl+Pause", {0x13, 0, LEFT_CTRL}, "\x1b[57362;5u"},
      {"Alt+Pause", {0x13, 0, LEFT_ALT}, "\x1b[57362;3u"},
      {"Ctrl+Alt+Break", {0x03, 0, LEFT_CTRL | LEFT_ALT | ENHANCED}, "\x1b[57362;7u"},
      {"Ctrl+PrtSc", {0x2C, 0, LEFT_CTRL | ENHANCED}, "\x1b[57361;5u"},
  };
  for (const auto& c : cases) {
    // No expected key is written down here, so a change to what one decoder makes of a key needs
    // the same change in the other.
    EXPECT_EQ(describe(key_of_record(c.record)), decoded(c.terminal)) << c.name;
  }
}

// What a console of cells reports that no terminal sends.
TEST(KeyRecords, KeysThatOnlyAConsoleReports) {
  // With AltGr the Ctrl bit is set as well, yet a record that carries a character types it:
  // AltGr+Q gives @. Left with Ctrl and Alt has no character and gives the bell. A record of key
  // code 0 is typed if it has a character, even 01h, and is no key if it has none. Scroll Lock and
  // Num Lock alone are no key, but with Ctrl they ask for a break and a pause.
  const struct {
    const char* name;
    KeyRecord record;
    // "no key" and KeyAction::ignored are different results: the first is an empty optional, the
    // second an event whose action is to be ignored. PrtSc alone must give the second.
    std::string key;
  } cases[] = {
      {"Shift", {0x10, 0, SHIFT}, "no key"},
      {"Ctrl", {0x11, 0, LEFT_CTRL}, "no key"},
      {"right Ctrl", {0x11, 0, RIGHT_CTRL | ENHANCED}, "no key"},
      {"Alt", {0x12, 0, LEFT_ALT}, "no key"},
      {"AltGr, as Ctrl and Alt", {0x12, 0, LEFT_CTRL | RIGHT_ALT | ENHANCED}, "no key"},
      {"Caps Lock", {0x14, 0, CAPS_LOCK}, "no key"},
      {"Num Lock", {0x90, 0, NUM_LOCK | ENHANCED}, "no key"},
      {"Scroll Lock", {0x91, 0, SCROLL_LOCK}, "no key"},
      {"left Windows key", {0x5B, 0, ENHANCED}, "no key"},
      {"left Shift, by its own code", {0xA0, 0, SHIFT}, "no key"},
      {"a dead key, whose character comes with the next key", {0xDD, 0, 0}, "no key"},
      {"a key with no code that types nothing (wine's Home)", {0x00, 0, 0}, "no key"},
      {"Ctrl+Scroll Lock", {0x91, 0, LEFT_CTRL}, "run key break"},
      {"Ctrl+Num Lock", {0x90, 0, LEFT_CTRL | ENHANCED}, "run key pause"},
      {"Shift+Pause", {0x13, 0, SHIFT}, "run key pause"},
      {"PrtSc alone", {0x2C, 0, ENHANCED}, action(KeyAction::ignored)},
      {"Alt+PrtSc", {0x2C, 0, LEFT_ALT | ENHANCED}, action(KeyAction::ignored)},
      {"AltGr+Q, which types @ on a German keyboard",
       {0x51, '@', LEFT_CTRL | RIGHT_ALT},
       typed('@')},
      {"AltGr+ß, which types a backslash", {0xDB, '\\', LEFT_CTRL | RIGHT_ALT}, typed('\\')},
      {"Ctrl+Alt+Left", {0x25, 0, LEFT_CTRL | LEFT_ALT | ENHANCED}, action(KeyAction::bell)},
      {"Ctrl+1, with no control code", {0x31, 0, LEFT_CTRL}, action(KeyAction::bell)},
      {"Ctrl+@, NUL", {0x32, 0, LEFT_CTRL | SHIFT}, action(KeyAction::bell)},
      {"Applications key", {0x5D, 0, ENHANCED}, action(KeyAction::bell)},
      {"keypad 5 with Num Lock off", {0x0C, 0, 0}, action(KeyAction::bell)},
      {"F13", {0x7C, 0, 0}, action(KeyAction::bell)},
      {"Ctrl+Tab", {0x09, '\t', LEFT_CTRL}, action(KeyAction::tab)},
      {"a character composed with Alt and the keypad", {0x00, 0xE1, 0}, typed(0xE1)},
      {"a glyph of a control code, pasted", {0x00, 0x01, 0}, typed(0x01)},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(key_of_record(c.record)), c.key) << c.name;
}

}  // namespace
}  // namespace de103::console
