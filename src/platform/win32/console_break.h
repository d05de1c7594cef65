#pragma once

namespace de103::platform {

// Ctrl+Break, and Ctrl+C, pressed on the console and told by the control handler: true when a
// terminal session reads the console's keys, which then delivers the press as that key; false
// when it is a stop.
//
// With processed input off, a console reports Ctrl+C as a key, but Ctrl+Break always as a
// control event. A console that does not keep to the mode (wine's console on a terminal, where
// the terminal turns Ctrl+C into a signal) reports Ctrl+C as an event too.
bool console_takes_break();
bool console_takes_ctrl_c();

}  // namespace de103::platform
