/*
 * Pipes bytes to a child lp process, one child for each job. The first write spawns it and later
 * writes feed its pipe. Finishing closes the pipe, so that the child reads end of file, and then
 * collects its exit status. A failed write ends the job too, and the next write starts a new one.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standard_streams.h"

extern char** environ;

namespace de103::platform {

// Never throws: a signal ends the wait for the spooler.
Printer::~Printer() { finish_job(false); }

Printer::Status Printer::start() {
  int ends[2];
  // Without O_CLOEXEC the child would hold the write end itself and never read end of file; the
  // dup2 action gives it a standard input without that flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) return Status::failed;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // The spooler's own messages would mix with the dialogue.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "lp";
  char* arguments[] = {program, nullptr};
  pid_t child = -1;
  const int spawned = ::posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
  child_ = child;
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (spawned != 0) {
    ::close(ends[1]);
    child_ = -1;
    return Status::not_ready;
  }
  pipe_ = ends[1];
  return Status::ok;
}

bool Printer::refused(bool acting) {
  int status = 0;
  if (child_ < 0) return true;
  for (;;) {
    if (::waitpid(child_, &status, 0) == child_) break;
    // Without acting, an interrupted wait counts as a refusal, so the callback, which may throw,
    // is not run from the destructor.
    if (errno != EINTR || !acting) return true;
    if (on_interrupt_) on_interrupt_();
  }
  child_ = -1;
  return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

Printer::Status Printer::write(std::string_view bytes) {
  if (pipe_ < 0) {
    if (const Status started = start(); started != Status::ok) return started;
  }
  if (write_all(pipe_, bytes, on_interrupt_)) return Status::ok;
  // Taken before the close, which may set errno itself.
  const bool broken = errno == EPIPE;
  ::close(pipe_);
  pipe_ = -1;
  // A spooler that ended on its own with a failure refused the job.
  if (refused(true)) return broken ? Status::not_ready : Status::failed;
  return broken ? Status::fault : Status::failed;
}

Printer::Status Printer::finish() { return finish_job(true); }

Printer::Status Printer::finish_job(bool acting) {
  // Either no write has opened a job or a failed one has already ended it: nothing is left to hand
  // in.
  if (pipe_ < 0) return Status::ok;
  ::close(pipe_);
  pipe_ = -1;
  return refused(acting) ? Status::not_ready : Status::ok;
}

}  // namespace de103::platform
