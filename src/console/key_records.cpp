#include "console/key_records.h"

#include <array>
#include <cstdint>

namespace de103::console {
namespace {

// The virtual-key codes of the Win32 API that have a meaning here, by number: this file
// decodes records on any host.
//
//   03h  Ctrl+Break (VK_CANCEL)           13h  Pause (VK_PAUSE)
//   08h  Backspace   09h  Tab   0Dh  Enter   1Bh  Esc
//   0Ch  Clear (keypad 5 without Num Lock)   5Dh  Applications
//   21h  PgUp   22h  PgDn   23h  End   24h  Home
//   25h  Left   26h  Up   27h  Right   28h  Down
//   2Ch  PrtSc (VK_SNAPSHOT)   2Dh  Ins   2Eh  Del
//   70h to 7Bh  F1 to F12      7Ch to 87h  F13 to F24
//   10h, 11h, 12h, A0h to A5h  Shift, Ctrl, Alt (either side)
//   14h  Caps Lock   90h  Num Lock   91h  Scroll Lock   5Bh, 5Ch  the Windows keys
constexpr std::uint16_t VK_CANCEL = 0x03;
constexpr std::uint16_t VK_BACK = 0x08;
constexpr std::uint16_t VK_TAB = 0x09;
constexpr std::uint16_t VK_CLEAR = 0x0C;
constexpr std::uint16_t VK_RETURN = 0x0D;
constexpr std::uint16_t VK_SHIFT = 0x10;
constexpr std::uint16_t VK_CONTROL = 0x11;
constexpr std::uint16_t VK_MENU = 0x12;
constexpr std::uint16_t VK_PAUSE = 0x13;
constexpr std::uint16_t VK_CAPITAL = 0x14;
constexpr std::uint16_t VK_ESCAPE = 0x1B;
constexpr std::uint16_t VK_PRIOR = 0x21;
constexpr std::uint16_t VK_NEXT = 0x22;
constexpr std::uint16_t VK_END = 0x23;
constexpr std::uint16_t VK_HOME = 0x24;
constexpr std::uint16_t VK_LEFT = 0x25;
constexpr std::uint16_t VK_UP = 0x26;
constexpr std::uint16_t VK_RIGHT = 0x27;
constexpr std::uint16_t VK_DOWN = 0x28;
constexpr std::uint16_t VK_SNAPSHOT = 0x2C;
constexpr std::uint16_t VK_INSERT = 0x2D;
constexpr std::uint16_t VK_DELETE = 0x2E;
constexpr std::uint16_t VK_LWIN = 0x5B;
constexpr std::uint16_t VK_RWIN = 0x5C;
constexpr std::uint16_t VK_APPS = 0x5D;
constexpr std::uint16_t VK_F1 = 0x70;
constexpr std::uint16_t VK_F12 = 0x7B;
constexpr std::uint16_t VK_F24 = 0x87;
constexpr std::uint16_t VK_NUMLOCK = 0x90;
constexpr std::uint16_t VK_SCROLL = 0x91;
constexpr std::uint16_t VK_LSHIFT = 0xA0;
constexpr std::uint16_t VK_RMENU = 0xA5;

constexpr std::uint32_t ALT = platform::CONTROL_STATE_LEFT_ALT | platform::CONTROL_STATE_RIGHT_ALT;
constexpr std::uint32_t CTRL =
    platform::CONTROL_STATE_LEFT_CTRL | platform::CONTROL_STATE_RIGHT_CTRL;
constexpr std::uint32_t SHIFT = platform::CONTROL_STATE_SHIFT;

constexpr unsigned char LINE_FEED = 10;
constexpr unsigned char DELETE_CHARACTER = 127;

KeyEvent key_event(KeyAction action) {
  return KeyEvent{Key{action}};
}
KeyEvent run_key_event(RunKey key) {
  return KeyEvent{Key{KeyAction::ignored}, key};
}

// Keys that are no key of their own: they only change what the next key means.
bool modifier_or_lock(std::uint16_t key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
         key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN ||
         (key >= VK_LSHIFT && key <= VK_RMENU);
}

// The run keys. Ctrl+Scroll Lock and Ctrl+Num Lock are the keys Ctrl+Break and Pause stand on
// on the keyboards where they have no key of their own; Ctrl+Pause is Ctrl+Break. With Alt held
// down neither acts.
std::optional<KeyEvent> run_key(const platform::KeyRecord& record) {
  const std::uint16_t key = record.virtual_key;
  const bool alt = (record.control_state & ALT) != 0;
  const bool ctrl = (record.control_state & CTRL) != 0;
  const bool breaks = key == VK_CANCEL || (key == VK_SCROLL && ctrl) || (key == VK_PAUSE && ctrl);
  if (breaks) return alt ? key_event(KeyAction::ignored) : run_key_event(RunKey::break_request);
  if (key == VK_PAUSE || (key == VK_NUMLOCK && ctrl)) {
    return alt ? key_event(KeyAction::ignored) : run_key_event(RunKey::pause);
  }
  if (key == VK_SNAPSHOT) {
    // PrtSc alone, or with Shift (which prints the screen under DOS), does nothing here.
    return ctrl && !alt ? run_key_event(RunKey::printer_copy) : key_event(KeyAction::ignored);
  }
  return std::nullopt;
}

// The keys of the editing block, the arrows and the keys without a function, each on its own and
// with Ctrl, as the terminal's sequences for them decode.
struct EditingKey {
  std::uint16_t key;
  KeyAction plain;
  KeyAction with_ctrl;
};

constexpr std::array EDITING_KEYS = {
    EditingKey{VK_LEFT, KeyAction::left, KeyAction::word_left},
    EditingKey{VK_RIGHT, KeyAction::right, KeyAction::word_right},
    EditingKey{VK_HOME, KeyAction::home, KeyAction::bell},
    EditingKey{VK_END, KeyAction::end, KeyAction::erase_to_end},
    EditingKey{VK_INSERT, KeyAction::insert, KeyAction::bell},
    EditingKey{VK_DELETE, KeyAction::erase, KeyAction::bell},
    EditingKey{VK_UP, KeyAction::bell, KeyAction::bell},
    EditingKey{VK_DOWN, KeyAction::bell, KeyAction::bell},
    EditingKey{VK_PRIOR, KeyAction::bell, KeyAction::bell},
    EditingKey{VK_NEXT, KeyAction::bell, KeyAction::bell},
    EditingKey{VK_CLEAR, KeyAction::bell, KeyAction::bell},
    EditingKey{VK_APPS, KeyAction::bell, KeyAction::bell},
};

// What one of those keys, or a function key, does; any combination with Shift or Alt sounds the
// bell.
std::optional<KeyAction> editing_key(std::uint16_t key, std::uint32_t modifiers) {
  if (key >= VK_F1 && key <= VK_F24) {
    return key <= VK_F12 && modifiers == 0 ? KeyAction::ignored : KeyAction::bell;
  }
  for (const EditingKey& editing : EDITING_KEYS) {
    if (editing.key != key) continue;
    if (modifiers == 0) return editing.plain;
    return (modifiers & ~CTRL) == 0 ? editing.with_ctrl : KeyAction::bell;
  }
  return std::nullopt;
}

// A character typed: the key of its byte, as a terminal's byte decodes.
KeyEvent character_key(unsigned char byte) {
  if (byte == LINE_FEED) return key_event(KeyAction::nothing);           // Ctrl+J, Ctrl+Enter
  if (byte == DELETE_CHARACTER) return key_event(KeyAction::backspace);  // Ctrl+Backspace
  return KeyEvent{*key_of_byte(byte)};
}

}  // namespace

std::optional<KeyEvent> key_of_record(const platform::KeyRecord& record) {
  if (std::optional<KeyEvent> run = run_key(record)) return run;
  const std::uint16_t key = record.virtual_key;
  if (modifier_or_lock(key)) return std::nullopt;

  std::uint32_t modifiers = record.control_state & (ALT | CTRL | SHIFT);
  // AltGr is Ctrl and Alt together: what it types is a character, not an Alt combination.
  const bool alt_gr = (modifiers & ALT) != 0 && (modifiers & CTRL) != 0 && record.byte != 0;
  if (alt_gr) modifiers &= ~(ALT | CTRL);
  if (std::optional<KeyAction> action = editing_key(key, modifiers)) return key_event(*action);
  if ((modifiers & ALT) != 0) return key_event(KeyAction::bell);  // an Alt combination
  if (key == VK_TAB && (modifiers & SHIFT) != 0) return key_event(KeyAction::bell);  // Shift+Tab
  // These four keys are known by their key: a console may report them without their control
  // code. Ctrl+Enter types an LF, which is Ctrl+J.
  if (key == VK_BACK) return key_event(KeyAction::backspace);
  if (key == VK_TAB) return key_event(KeyAction::tab);
  if (key == VK_ESCAPE) return key_event(KeyAction::escape);
  if (key == VK_RETURN) {
    return key_event(record.byte == LINE_FEED ? KeyAction::nothing : KeyAction::enter);
  }
  if (record.byte != 0) return character_key(record.byte);
  // No character: Ctrl with a key that has no control code (Ctrl+1, Ctrl+@) sounds the bell; a
  // key that types nothing by itself (a dead key, whose character comes with the next key) is
  // no key yet.
  if ((modifiers & CTRL) != 0) return key_event(KeyAction::bell);
  return std::nullopt;
}

}  // namespace de103::console
