#pragma once

namespace de103::platform {

// Sets the process up for a run, first thing in main: a closed output pipe is a refused write
// and a file size limit a full disk, neither ends the process (POSIX); a drive without a disk is
// a refusal, not a message box of the system's (Windows).
void prepare_process();

}  // namespace de103::platform
