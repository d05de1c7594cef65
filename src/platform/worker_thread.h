#pragma once

#include <functional>
#include <span>
#include <thread>

namespace de103::platform {

// Starts `work` on a thread of its own, put in `thread`, that takes no asynchronous signal:
// those go to the run's own thread, whose waits they are meant to cut short. False when the
// host has no thread to give.
// On POSIX hosts the one signal a worker takes, SIGURG, does nothing but cut a host call that
// blocks short with EINTR; on Windows a blocked call is cancelled instead.
bool start_worker(std::thread& thread, std::function<void()> work);

// Wakes a worker once, so that a host call it is blocked in comes back, refused as interrupted.
void wake_worker(std::thread& thread);

// Joins workers that have been told to stop, once `all_ended` tells that their work has
// returned; until then each is woken every few milliseconds, so that one blocked in a host call
// (a read of a slow or remote file system) comes back to see that it must stop.
void join_workers(std::span<std::thread> threads, const std::function<bool()>& all_ended);

}  // namespace de103::platform
