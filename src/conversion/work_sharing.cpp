#include "conversion/work_sharing.h"

#include <algorithm>

#include "platform/processors.h"

namespace de103::conversion {

WorkSharing WorkSharing::for_processors(unsigned processors) {
  WorkSharing sharing;
  if (processors >= 2) {
    sharing.threads = std::min(processors, MAX_SCAN_THREADS);
    sharing.row_threads = std::clamp(processors - 1, 2u, MAX_THREADS);
  }
  sharing.transfer_threads = processors > 1;
  // With two, the threads of the rows keep both busy: a thread that writes behind them would
  // only take turns with them.
  sharing.write_behind_shared_rows = processors > 2;
  sharing.records_per_part = 4;
  sharing.row_parts_ahead = ROW_PARTS_AHEAD;
  sharing.scan_parts_ahead = SCAN_PARTS_AHEAD_PER_THREAD * sharing.threads;
  return sharing;
}

WorkSharing WorkSharing::for_host() {
  return for_processors(platform::usable_processors());
}

}  // namespace de103::conversion
