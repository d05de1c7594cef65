#include "platform/process.h"

#include <windows.h>

namespace de103::platform {

void prepare_process() { ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

}  // namespace de103::platform
