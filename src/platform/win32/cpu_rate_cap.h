#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace de103::platform {

// The processors that a job's hard cap on the CPU rate allows: the rate is in hundredths of a
// percent of all the machine's processors, rounded up to whole processors; at least 1.
inline unsigned hard_cap_processors(DWORD cpu_rate, unsigned machine_processors) {
  const std::uint64_t share = std::uint64_t{cpu_rate} * machine_processors;
  return static_cast<unsigned>(std::max<std::uint64_t>((share + 9999) / 10000, 1));
}

}  // namespace de103::platform
