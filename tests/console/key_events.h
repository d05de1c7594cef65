#pragma once

#include <optional>
#include <string>

#include "console/terminal_keys.h"

namespace de103::testing {

// A key event as the tests of the key decoders compare it: the run key it asks for, else its
// action and, for a typed key, its byte; "no key" when there is none.
inline std::string describe(const std::optional<console::KeyEvent>& event) {
  using console::RunKey;
  if (!event) return "no key";
  switch (event->run_key) {
    case RunKey::break_request:
      return "run key break";
    case RunKey::pause:
      return "run key pause";
    case RunKey::printer_copy:
      return "run key printer copy";
    case RunKey::none:
      break;
  }
  std::string text = "action " + std::to_string(static_cast<int>(event->key.action));
  if (event->key.action == console::KeyAction::type) {
    text += " byte " + std::to_string(event->key.byte);
  }
  return text;
}

}  // namespace de103::testing
