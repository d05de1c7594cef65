#pragma once

#include <functional>

#include "run/run_error.h"

namespace de103::testing {

// The failure number with which an action ends the run; 0 when it ends normally.
inline int failure_number(const std::function<void()>& action) {
  try {
    action();
  } catch (const run::RunError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace de103::testing
