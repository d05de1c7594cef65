#include "e2e/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace de103::e2e {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

Pipe make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
  return {fds[0], fds[1]};
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) fail("fcntl");
}

// The parent's environment with PWD naming the child's working directory, so that nothing in
// the child sees the parent's folder.
std::vector<std::string> child_environment(const std::filesystem::path& working_dir) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "PWD=", 4) != 0) env.emplace_back(*entry);
  }
  env.push_back("PWD=" + working_dir.string());
  return env;
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads what is waiting on `fd` into `sink`; closes `fd` at its end.
void drain(int& fd, std::string& sink) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    close_fd(fd);  // end of the stream, or an error that ends it just the same
    return;
  }
}

}  // namespace

RunResult run_program(const std::string& program, const std::filesystem::path& working_dir,
                      std::string_view input, std::chrono::milliseconds timeout) {
  // A child that stops reading must give the parent EPIPE, not kill it.
  ::signal(SIGPIPE, SIG_IGN);

  Pipe in = make_pipe();
  Pipe out = make_pipe();
  Pipe err = make_pipe();

  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  const std::string dir = working_dir.string();
  std::vector<std::string> env_strings = child_environment(working_dir);
  std::vector<char*> envp;
  for (auto& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program_copy = program;
  char* argv[] = {program_copy.data(), nullptr};

  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    ::setsid();
    ::signal(SIGPIPE, SIG_DFL);  // an ignored signal would stay ignored across exec
    if (::dup2(in.read_end, 0) < 0 || ::dup2(out.write_end, 1) < 0 ||
        ::dup2(err.write_end, 2) < 0) {
      ::_exit(125);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }

  close_fd(in.read_end);
  close_fd(out.write_end);
  close_fd(err.write_end);
  set_nonblocking(in.write_end);
  set_nonblocking(out.read_end);
  set_nonblocking(err.read_end);

  RunResult result;
  const Clock::time_point deadline = Clock::now() + timeout;
  std::size_t written = 0;
  if (input.empty()) close_fd(in.write_end);

  auto kill_child = [&] {
    result.timed_out = true;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
  };

  while (out.read_end >= 0 || err.read_end >= 0 || in.write_end >= 0) {
    pollfd fds[3];
    nfds_t count = 0;
    int* owners[3];
    for (int* fd : {&in.write_end, &out.read_end, &err.read_end}) {
      if (*fd < 0) continue;
      fds[count] = {*fd, static_cast<short>(fd == &in.write_end ? POLLOUT : POLLIN), 0};
      owners[count++] = fd;
    }
    const int ready = ::poll(fds, count, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) fail("poll");
    if (ready == 0) {
      // The child has hung: kill it; the pipes then close and the loop ends.
      if (!result.timed_out) kill_child();
      close_fd(in.write_end);
      drain(out.read_end, result.out);
      drain(err.read_end, result.err);
      close_fd(out.read_end);
      close_fd(err.read_end);
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      int& fd = *owners[i];
      if (&fd == &in.write_end) {
        const ssize_t n = ::write(fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // The child may stop reading (it ended, or it closed its input): the rest is not read.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
          close_fd(fd);
        }
      } else {
        drain(fd, &fd == &out.read_end ? result.out : result.err);
      }
    }
  }

  // Both output pipes are closed: the child has ended or is about to. Wait for its state, with
  // the same deadline as the safety net.
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) fail("waitpid");
    if (remaining_ms(deadline) == 0 && !result.timed_out) kill_child();
    ::poll(nullptr, 0, 5);
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exit_code = -WTERMSIG(status);
  return result;
}

}  // namespace de103::e2e
