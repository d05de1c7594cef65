#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standard_streams.h"

extern char** environ;

namespace de103::platform {

// `lp`, fed through a pipe.
struct Printer::Job {
  int child = -1;  // the spooler's process
  int pipe = -1;
};

namespace {

// Starts `lp` on a pipe; false when it cannot be started.
bool start(int& child, int& pipe) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // The spooler's own messages would mix with the dialogue.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "lp";
  char* arguments[] = {program, nullptr};
  pid_t spawned_child = -1;
  const int spawned = ::posix_spawnp(&spawned_child, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (spawned != 0) {
    ::close(ends[1]);
    return false;
  }
  child = spawned_child;
  pipe = ends[1];
  return true;
}

// Waits for the spooler to end; whether it refused the job. Without `acting`, a signal ends the
// wait.
bool refused(int& child, bool acting, const std::function<void()>& on_interrupt) {
  int status = 0;
  if (child < 0) return true;
  for (;;) {
    if (::waitpid(child, &status, 0) == child) break;
    if (errno != EINTR || !acting) return true;
    if (on_interrupt) on_interrupt();
  }
  child = -1;
  return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

}  // namespace

Printer::Printer() : job_(std::make_unique<Job>()) {}

// Never throws: a signal ends the wait for the spooler.
Printer::~Printer() { finish_job(false); }

Printer::Status Printer::write(std::string_view bytes) {
  Job& job = *job_;
  if (job.pipe < 0 && !start(job.child, job.pipe)) return Status::not_ready;
  if (write_all(job.pipe, bytes, on_interrupt_)) return Status::ok;
  const bool broken = errno == EPIPE;
  ::close(job.pipe);
  job.pipe = -1;
  // A spooler that ended on its own with a failure refused the job.
  if (refused(job.child, true, on_interrupt_)) return broken ? Status::not_ready : Status::failed;
  return broken ? Status::fault : Status::failed;
}

Printer::Status Printer::finish() { return finish_job(true); }

Printer::Status Printer::finish_job(bool acting) {
  Job& job = *job_;
  if (job.pipe < 0) return Status::ok;
  ::close(job.pipe);
  job.pipe = -1;
  return refused(job.child, acting, on_interrupt_) ? Status::not_ready : Status::ok;
}

}  // namespace de103::platform
