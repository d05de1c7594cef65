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

// Gives the memory that the process has freed back to the host where the heap keeps it (the
// top of the heap, on POSIX hosts with glibc): for work that ends and leaves the rest of the
// run a limit on the address space that the freed memory no longer counts against.
void give_back_free_memory();

}  // namespace de103::platform
