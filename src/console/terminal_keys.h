#pragma once

#include <optional>
#include <string>

#include "console/console_keys.h"

namespace de103::console {

// The keys that act during the whole run, as a terminal can send them.
enum class RunKey { none, break_request, pause, printer_copy };

struct KeyEvent {
  Key key;  // when run_key is none
  RunKey run_key = RunKey::none;
};

// Turns the bytes a terminal sends into key presses. The sequences it knows:
//
//   ESC [ A  B  C  D   ESC O A .. D      Up, Down (no function), Right, Left
//   ESC [ 1;5 C / D    ESC O c / d       Ctrl+Right, Ctrl+Left
//   ESC [ H  ESC O H  ESC [ 1 ~  ESC [ 7 ~     Home     (ESC [ 1;5 H: Ctrl+Home)
//   ESC [ F  ESC O F  ESC [ 4 ~  ESC [ 8 ~     End      (ESC [ 1;5 F, ESC [ 4;5 ~: Ctrl+End)
//   ESC [ 2 ~  ESC [ 3 ~                       Ins, Del
//   ESC [ 5 ~  ESC [ 6 ~  ESC [ 6;5 ~          PgUp, PgDn, Ctrl+PgDn (no function)
//   ESC O P .. S,  ESC [ 11 ~ .. 15 ~, 17 ~ .. 21 ~, 23 ~, 24 ~,  ESC [ [ A .. E    F1 to F12
//   ESC [ Z                                    Shift+Tab (no function)
//   ESC [ 57362 u / ESC [ 57362;5 u            Pause / Ctrl+Pause, which is Ctrl+Break
//   ESC [ 57361;5 u                            Ctrl+PrtSc
//   ESC x (any other byte)                     Alt+x (no function)
//   ESC alone (nothing follows within ESCAPE_TIMEOUT_MS)   Esc
//   DEL (127) and BS (8)                       Backspace
//
// Every other byte is the key whose control-code twin it is, or a typed character.
class TerminalKeyDecoder {
 public:
  static constexpr int ESCAPE_TIMEOUT_MS = 50;

  // Takes one byte; returns the key it completes, if any.
  std::optional<KeyEvent> feed(unsigned char byte);
  // No byte came within the timeout: a lone Esc, or the end of a sequence that never completed.
  std::optional<KeyEvent> time_out();
  bool in_sequence() const { return !sequence_.empty(); }

 private:
  std::optional<KeyEvent> finish();

  std::string sequence_;  // the bytes after ESC so far
};

}  // namespace de103::console
