#pragma once

#include <functional>
#include <thread>

namespace de103::platform {

// Starts `work` on a thread of its own that takes no asynchronous signal: those go to the run's
// own thread, whose waits they are meant to cut short. Throws std::system_error when the host
// has no thread to give.
std::thread start_worker(std::function<void()> work);

}  // namespace de103::platform
