#pragma once

#include <windows.h>

#include "platform/file_system.h"

namespace de103::platform {

// The refusal kind of a GetLastError value of the file calls.
Refusal refusal_of_error(DWORD error);

}  // namespace de103::platform
