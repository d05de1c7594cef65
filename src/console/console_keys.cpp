#include "console/console_keys.h"

namespace de103::console {

std::optional<Key> key_of_byte(unsigned char byte) {
  switch (byte) {
    case '\n': return std::nullopt;
    case '\r': return Key{KeyAction::enter};
    case 8: return Key{KeyAction::backspace};
    case 27:
    case 21: return Key{KeyAction::escape};
    case 9: return Key{KeyAction::tab};
    case 11: return Key{KeyAction::home};
    case 14: return Key{KeyAction::end};
    case 5: return Key{KeyAction::erase_to_end};
    case 18: return Key{KeyAction::insert};
    case 2: return Key{KeyAction::word_left};
    case 6: return Key{KeyAction::word_right};
    case 28: return Key{KeyAction::right};
    case 29: return Key{KeyAction::left};
    case 20: return Key{KeyAction::function_line};
    case 3: return Key{KeyAction::break_run};
    // Ctrl+A, D, O, P, Q, S, V, W, X, Y and Z are typed like any character.
    case 1: case 4: case 15: case 16: case 17: case 19:
    case 22: case 23: case 24: case 25: case 26:
      return Key{KeyAction::type, byte};
    default:
      if (byte >= 32) return Key{KeyAction::type, byte};
      return Key{KeyAction::bell};  // NUL, Ctrl+G, Ctrl+L, Ctrl+^, Ctrl+_
  }
}

}  // namespace de103::console
