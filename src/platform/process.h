#pragma once

#include <string>
#include <vector>

namespace de103::platform {

// The program's arguments behind its name, as bytes: as the host gives them (POSIX); from the
// command line of wide characters, in UTF-8 (Windows), which the file system takes back for the
// host's paths, so that no name is lost to a code page.
std::vector<std::string> command_arguments(int argc, char** argv);

// Sets the process up for a run, first thing in main: a closed output pipe is a refused write
// and a file size limit a full disk, neither ends the process (POSIX); a drive without a disk is
// a refusal, not a message box of the system's (Windows).
void prepare_process();

}  // namespace de103::platform
