#pragma once

#include <optional>

namespace de103::console {

// What a key press asks of the line editor.
enum class KeyAction {
  type,  // a character: the key's byte goes into the answer
  enter,
  backspace,
  erase,  // Del
  left,
  right,
  word_left,
  word_right,
  home,
  end,
  erase_to_end,  // Ctrl+End
  escape,
  insert,  // Ins
  tab,
  function_line,  // Ctrl+T
  break_run,      // Ctrl+C
  nothing,        // Ctrl+J: nothing but the insert flag
  ignored,        // F1 to F12: nothing at all
  bell,           // a key without a function
};

struct Key {
  KeyAction action = KeyAction::bell;
  unsigned char byte = 0;  // the character, for KeyAction::type
};

// The key that one byte of a redirected standard input stands for: a byte is the key whose
// control-code twin it is, or a typed character. An LF stands for no key at all.
std::optional<Key> key_of_byte(unsigned char byte);

}  // namespace de103::console
