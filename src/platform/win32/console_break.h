#pragma once

namespace de103::platform {

// Ctrl+Break pressed on the console, told by the control handler: true when a terminal session
// reads the console's keys, which then delivers it as the key Ctrl+Break; false when it is a
// stop like Ctrl+C.
bool console_takes_break();

}  // namespace de103::platform
