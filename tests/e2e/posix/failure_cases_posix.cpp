// The failures of the POSIX file system's own: drive C: is the root of the tree and no other
// drive exists; a FIFO is no file.

#include <sys/stat.h>

#include "e2e/failure_cases.h"

namespace de103::e2e {

std::vector<FailureCase> host_failure_cases() {
  const auto with_example = [](const TempDir& dir) { example_as(dir, "zk.csv"); };
  return {
      {"FifoNamedAsInput",
       [](const TempDir& dir) { ASSERT_EQ(::mkfifo((dir / "fifo.csv").c_str(), 0600), 0); },
       "fifo.csv\r\r", FIRST_PROMPT + "fifo.csv\r\n", "Path/File access error", std::nullopt},
      {"OtherDrive", with_example, "d:zk.csv\r\r", FIRST_PROMPT + "d:zk.csv\r\n",
       "Device unavailable", std::nullopt},
  };
}

}  // namespace de103::e2e
