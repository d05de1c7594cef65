/*
 * Runs a program as a child under resource limits, feeds it its input and gathers both output
 * streams until it ends or the deadline passes. The parent prepares pipes, arguments and
 * environment and forks; the child sets its streams, folder and limits and then becomes the
 * program. A single poll loop moves the data both ways, so a full pipe on one stream cannot block
 * the others, and waitpid supplies the exit code afterwards. The search for an unprivileged user's
 * wrapper is itself such a run.
 */
#include "e2e/posix/limited_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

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
  // Close-on-exec keeps these ends out of programs that other threads start meanwhile; a stray
  // copy of a write end would hold back the end of the stream.
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
  return {fds[0], fds[1]};
}

// The -1 left behind makes a second call harmless and tells the poll loop that the stream is
// finished.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) fail("fcntl");
}

// Clamped at 0, because poll takes a negative timeout as waiting for ever.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads what the pipe holds into `sink`, closing it at its end; with `once`, one read only, so
// that the caller looks at the output between two reads of a child that writes fast.
void drain(int& fd, std::string& sink, bool once = false) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<std::size_t>(n));
      if (once) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // Both the end of the stream and a read error land here; an empty pipe that is still open
    // returned above.
    close_fd(fd);
    return;
  }
}

bool set_limit(int resource, const std::optional<rlim_t>& value) {
  if (!value) return true;
  // The hard limit goes down with the soft one, so an unprivileged child cannot raise it again.
  const rlimit limit{*value, *value};
  return ::setrlimit(resource, &limit) == 0;
}

}  // namespace

RunResult run_limited(const std::string& program, const std::filesystem::path& working_dir,
                      std::string_view input, const ChildLimits& limits,
                      std::chrono::milliseconds timeout) {
  ::signal(SIGPIPE, SIG_IGN);

  Pipe in = make_pipe();
  Pipe out = make_pipe();
  Pipe err = make_pipe();
  // Closed before the fork, so no process holds a reader and the child's first write to standard
  // output meets a broken pipe.
  if (limits.output_unread) close_fd(out.read_end);

  // All strings and pointer arrays are built before the fork: other threads may hold the
  // allocator's lock at that moment, and the child must not allocate.
  const std::string dir = working_dir.string();
  std::vector<std::string> env_strings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "PWD=", 4) != 0) env_strings.emplace_back(*entry);
  }
  env_strings.push_back("PWD=" + dir);
  env_strings.insert(env_strings.end(), limits.environment.begin(), limits.environment.end());
  std::vector<char*> envp;
  for (auto& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = limits.wrapper;
  arguments.push_back(program);
  arguments.insert(arguments.end(), limits.arguments.begin(), limits.arguments.end());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const int highest_fd = static_cast<int>(std::min<long>(::sysconf(_SC_OPEN_MAX), 65536));
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    ::setsid();
    ::signal(SIGPIPE, SIG_DFL);
    // Each failed step of the setup has its own exit code: 125 for the streams, 126 for the
    // folder, 124 for the limits, 127 for execve.
    if (::dup2(in.read_end, 0) < 0 || ::dup2(out.write_end, 1) < 0 ||
        ::dup2(err.write_end, 2) < 0) {
      ::_exit(125);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    // The program gets its three standard streams and nothing else that the test's own runner
    // may have left open, so that a limit of file handles counts from 3.
    for (int fd = 3; fd < highest_fd; ++fd) ::close(fd);
    if (!set_limit(RLIMIT_NOFILE, limits.open_files) ||
        !set_limit(RLIMIT_FSIZE, limits.file_size) || !set_limit(RLIMIT_AS, limits.address_space) ||
        !set_limit(RLIMIT_STACK, limits.stack)) {
      ::_exit(124);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  if (limits.started) limits.started(pid);
  // The parent must drop its copies of the child's ends, or its own write ends would keep the
  // outputs from ever reaching their end.
  close_fd(in.read_end);
  close_fd(out.write_end);
  close_fd(err.write_end);
  set_nonblocking(in.write_end);
  if (out.read_end >= 0) set_nonblocking(out.read_end);
  set_nonblocking(err.read_end);

  RunResult result;
  const Clock::time_point deadline = Clock::now() + timeout;
  std::size_t written = 0;
  if (input.empty() && !limits.input_stays_open) close_fd(in.write_end);
  bool signalled = false;
  // After setsid the child leads a group numbered pid, so -pid reaches its descendants too; the
  // second kill covers a child that has not got that far.
  auto kill_child = [&] {
    result.timed_out = true;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
  };

  // An input held open with nothing left to send is not polled: it would be writable at once every
  // time and the loop would spin.
  const auto input_pending = [&] { return in.write_end >= 0 && written < input.size(); };
  while (out.read_end >= 0 || err.read_end >= 0 || input_pending()) {
    pollfd fds[3];
    nfds_t count = 0;
    // Skipped streams shift the slots: without the input, slot 0 is standard output. The pointers
    // lead back to the pipe's own field, so closing it there is seen by the loop.
    int* owners[3];
    for (int* fd : {&in.write_end, &out.read_end, &err.read_end}) {
      if (*fd < 0 || (fd == &in.write_end && !input_pending())) continue;
      fds[count] = {*fd, static_cast<short>(fd == &in.write_end ? POLLOUT : POLLIN), 0};
      owners[count++] = fd;
    }
    const int ready = ::poll(fds, count, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) fail("poll");
    if (ready == 0) {
      if (!result.timed_out) kill_child();
      close_fd(in.write_end);
      if (out.read_end >= 0) drain(out.read_end, result.out);
      drain(err.read_end, result.err);
      close_fd(out.read_end);
      close_fd(err.read_end);
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      int& fd = *owners[i];
      if (&fd == &in.write_end) {
        // A write may take only a part: if 65,536 of 100,000 bytes go, the next round sends the
        // other 34,464. A child that stopped reading just closes the input and is no failure of
        // the run.
        const ssize_t n = ::write(fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if ((n < 0 && errno != EAGAIN && errno != EINTR) ||
            (written == input.size() && !limits.input_stays_open)) {
          close_fd(fd);
        }
      } else {
        // The signal goes while the child still writes: not behind the whole output.
        drain(fd, &fd == &out.read_end ? result.out : result.err, limits.signal != 0);
      }
    }
    // The whole output so far is searched, so a text split between two reads is still found.
    if (limits.signal != 0 && !signalled &&
        result.out.find(limits.signal_at_output) != std::string::npos) {
      ::kill(pid, limits.signal);
      signalled = true;
    }
  }
  close_fd(in.write_end);

  int status = 0;
  // A child can close its outputs and run on, so the wait polls every 5 ms and keeps to the same
  // deadline.
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) fail("waitpid");
    if (remaining_ms(deadline) == 0 && !result.timed_out) kill_child();
    ::poll(nullptr, 0, 5);
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  // Death by a signal becomes a negative code, such as -15 for SIGTERM.
  if (WIFSIGNALED(status)) result.exit_code = -WTERMSIG(status);
  return result;
}

std::optional<std::vector<std::string>> as_user_nobody() {
  const std::vector<std::string> wrappers[] = {
      {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"},
      {"/usr/sbin/runuser", "-u", "nobody", "--"},
  };
  for (const std::vector<std::string>& wrapper : wrappers) {
    if (::access(wrapper.front().c_str(), X_OK) != 0) continue;
    ChildLimits limits;
    limits.wrapper = wrapper;
    // An executable wrapper may still be refused the change of user, so each is tried on id and
    // counts only if the uid printed is 65534.
    const RunResult probe = run_limited("/usr/bin/id", "/", "", limits, std::chrono::seconds(10));
    if (probe.exit_code == 0 && probe.out.starts_with("uid=65534")) return wrapper;
  }
  return std::nullopt;
}

}  // namespace de103::e2e
