#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace de103::platform {

// The program's arguments behind its name, as bytes: as the host gives them (POSIX); from the
// command line of wide characters, in UTF-8 (Windows), which the file system takes back for the
// host's paths, so that no name is lost to a code page.
std::vector<std::string> command_arguments(int argc, char** argv);

// Sets the process up for a run, first thing in main: a closed output pipe is a refused write
// and a file size limit a full disk, neither ends the process (POSIX); a drive without a disk is
// a refusal, not a message box of the system's (Windows). False when the process has too little
// memory to start a run at all: under a tight limit on the address space (POSIX), the C++
// runtime may have found no room for the reserve it throws failures from when memory runs out,
// and the first failure would then end the process with an abort.
bool prepare_process();

// Gives the memory that the process has freed back to the host where the heap keeps it (the
// top of the heap, on POSIX hosts with glibc): for work that ends and leaves the rest of the
// run a limit on the address space that the freed memory no longer counts against.
void give_back_free_memory();

// The bytes of address space that the process may still take under a limit set on it
// (RLIMIT_AS, ulimit -v, on POSIX hosts); nothing when no limit is set or none can be told.
std::optional<std::uint64_t> address_space_left();

// The room that work the run could do without (threads, and their blocks) leaves to the rest of
// the run under a limit on the address space.
inline constexpr std::uint64_t ROOM_KEPT = std::uint64_t{1} << 20;

// Whether `bytes` more for such work leave ROOM_KEPT under the limit on the address space, if
// one is set.
inline bool room_to_spare(std::uint64_t bytes) {
  const std::optional<std::uint64_t> left = address_space_left();
  return !left || (*left >= ROOM_KEPT && *left - ROOM_KEPT >= bytes);
}

}  // namespace de103::platform
