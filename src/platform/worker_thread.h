#pragma once

#include <functional>
#include <thread>

namespace de103::platform {

// Starts `work` on a thread of its own, put in `thread`, that takes no asynchronous signal:
// those go to the run's own thread, whose waits they are meant to cut short. False when the
// host has no thread to give.
bool start_worker(std::thread& thread, std::function<void()> work);

}  // namespace de103::platform
