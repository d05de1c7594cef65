#include "conversion/work_sharing.h"

#include <algorithm>
#include <thread>

namespace de103::conversion {

WorkSharing WorkSharing::for_host() {
  WorkSharing sharing;
  sharing.threads = std::clamp(std::thread::hardware_concurrency(), 1u, MAX_THREADS);
  sharing.records_per_part = 4;
  return sharing;
}

}  // namespace de103::conversion
