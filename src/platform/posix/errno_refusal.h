#pragma once

#include "platform/file_system.h"

namespace de103::platform {

// The refusal kind of an errno value.
Refusal refusal_of_errno(int error);

}  // namespace de103::platform
