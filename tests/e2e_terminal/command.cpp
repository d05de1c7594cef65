/*
 * Runs a program as a child process and gathers its exit code and both output streams into one
 * result. run_command first builds the argument and environment arrays, then forks; the parent
 * polls the two pipes against a deadline and reaps the child only once both have ended or the time
 * is up. Serving both pipes in one loop keeps a child that fills one of them from blocking while
 * the parent waits on the other. In the parent, a failed system call leaves through fail, which
 * reads errno and so has to come straight after that call.
 */
#include "e2e_terminal/command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace de103::e2e_terminal {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// A client started inside a tmux pane would otherwise talk to that server.
bool inherited(const char* entry) {
  return std::strncmp(entry, "TMUX=", 5) != 0 && std::strncmp(entry, "TMUX_PANE=", 10) != 0;
}

// Held at 0 or above, since poll takes a negative timeout as a wait without end.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv,
                          const std::filesystem::path& working_dir,
                          const std::filesystem::path& input_file,
                          std::chrono::milliseconds timeout) {
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> arguments = argv;
  // These point into the strings of arguments, which must not change until execvp has read them.
  std::vector<char*> argument_pointers;
  for (auto& argument : arguments) argument_pointers.push_back(argument.data());
  argument_pointers.push_back(nullptr);
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (inherited(*entry)) environment.push_back(*entry);
  }
  environment.push_back(nullptr);
  const std::string dir = working_dir.string();
  const std::string input = input_file.empty() ? "/dev/null" : input_file.string();

  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) fail("pipe2");
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) fail("pipe2");

  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    ::setsid();
    ::signal(SIGPIPE, SIG_DFL);
    // Opened before chdir, so a relative input path counts from the caller's directory.
    const int in = ::open(input.c_str(), O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out_pipe[1], 1) < 0 || ::dup2(err_pipe[1], 2) < 0) {
      ::_exit(125);
    }
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
    environ = environment.data();
    ::execvp(argument_pointers[0], argument_pointers.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  CommandResult result;
  const Clock::time_point deadline = Clock::now() + timeout;
  int fds[2] = {out_pipe[0], err_pipe[0]};
  std::string* sinks[2] = {&result.out, &result.err};
  bool killed = false;
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd watched[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    const int ready = ::poll(watched, 2, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) fail("poll");
    if (ready == 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // An ended pipe has fd -1, which poll skips and leaves with revents 0. A hang-up also sets
      // revents, and the read then returns 0.
      if (fds[i] < 0 || watched[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i]);
        fds[i] = -1;
      }
    }
  }
  for (const int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  // A child ended by the SIGKILL above gives -9.
  if (WIFSIGNALED(status)) result.exit_code = -WTERMSIG(status);
  result.started = !killed && result.exit_code != 127;
  if (killed) result.err += "\n(killed: no end within the time limit)";
  return result;
}

}  // namespace de103::e2e_terminal
