#pragma once

#include <optional>

#include "console/terminal_keys.h"
#include "platform/terminal.h"

namespace de103::console {

// The key that a key press of a console of character cells stands for: the same keys that
// TerminalKeyDecoder makes of a terminal's bytes, and the run keys as the real keys (Pause,
// Ctrl+Break, Ctrl+PrtSc). nullopt for a press that is no key of its own (Shift, Ctrl, Alt and
// the lock keys alone).
std::optional<KeyEvent> key_of_record(const platform::KeyRecord& record);

}  // namespace de103::console
