#include "console/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal_console.h"
#include "platform/terminal.h"
#include "run/run_checks.h"
#include "run/run_error.h"

namespace de103::console {
namespace {

using namespace std::chrono_literals;

constexpr auto STATE_DEADLINE = 20s;  // only a broken handler waits this long

// Waits until `state` holds; false when it never came.
bool wait_for(const std::function<bool()>& state) {
  const auto deadline = std::chrono::steady_clock::now() + STATE_DEADLINE;
  while (!state()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// What happens on the terminal before the program takes it over: given the master side and the
// terminal, it returns what went wrong, or nothing.
using BeforeSession = std::function<std::string(int master, int terminal)>;

// The keyboard handler on a pseudo-terminal that is the controlling terminal of a child
// process, so that the terminal the program opens is that one, in byte-at-a-time mode. The
// scenario runs in the child; it types on the master side and returns what went wrong, or
// nothing.
std::string on_pseudo_terminal(const std::function<std::string(int master, Keyboard& keyboard,
                                                               run::RunChecks& checks)>& scenario,
                               run::RunChecks::Actions actions = {},
                               const BeforeSession& before_session = {}) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    return "no pseudo-terminal";
  }
  const std::string slave_name = ::ptsname(master);
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    std::string failure;
    if (::setsid() < 0) failure = "no session of its own";
    const int slave = ::open(slave_name.c_str(), O_RDWR);
    if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) failure = "no controlling terminal";
    if (failure.empty() && before_session) failure = before_session(master, slave);
    if (failure.empty()) {
      std::optional<platform::Terminal> terminal = platform::Terminal::open();
      if (!terminal) {
        failure = "the terminal was not found";
      } else {
        platform::TerminalSession session(*terminal, "");
        run::RunChecks checks(std::move(actions));
        Keyboard keyboard(*terminal, checks);
        failure = scenario(master, keyboard, checks);
      }
    }
    [[maybe_unused]] const ssize_t written = ::write(report[1], failure.data(), failure.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string failure;
  pollfd watched{report[0], POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&watched, 1, static_cast<int>(STATE_DEADLINE.count() * 1500));
    if (ready <= 0) {
      ::kill(child, SIGKILL);
      failure = "the child never ended";
      break;
    }
    char bytes[256];
    const ssize_t got = ::read(report[0], bytes, sizeof bytes);
    if (got <= 0) break;
    failure.append(bytes, static_cast<std::size_t>(got));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(master);
  if (failure.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    failure = "the child ended with status " + std::to_string(status);
  }
  return failure;
}

std::string describe(const std::optional<Key>& key) {
  if (!key) return "no key";
  return "action " + std::to_string(static_cast<int>(key->action)) + " byte " +
         std::to_string(key->byte);
}

bool type_on(int master, std::string_view bytes) {
  return ::write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// The next keys, each as `describe` gives it; what went wrong, or nothing.
std::string expect_keys(Keyboard& keyboard, const std::vector<Key>& keys) {
  for (const Key& wanted : keys) {
    const std::string got = describe(keyboard.wait_key(STATE_DEADLINE));
    if (got != describe(wanted)) return "got " + got + " for " + describe(wanted);
  }
  if (const auto key = keyboard.wait_key(50ms)) return "and then " + describe(key);
  return "";
}

// What a check of the run did with the requests recorded.
std::string act_on_requests(run::RunChecks& checks, const std::string& acted) {
  try {
    checks.check();
  } catch (const run::RunBreak&) {
    return acted + "break";
  }
  return acted;
}

TEST(Keyboard, RunKeysWhileTheConversionWorksAreRecordedAsRequests) {
  const struct {
    std::string bytes;
    std::string request;
  } cases[] = {
      {"\x03", "break"},
      {"\x13", "pause"},
      {"\x10", "printer copy"},
      {"\x1b[57362;5u", "break"},  // Ctrl+Break, where the terminal sends it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    std::string acted;
    run::RunChecks::Actions actions{[&] { acted += "pause"; }, [&] { acted += "printer copy"; },
                                    [&] { acted += "redraw"; }};
    EXPECT_EQ(on_pseudo_terminal(
                  [&](int master, Keyboard& keyboard, run::RunChecks& checks) -> std::string {
                    if (!type_on(master, c.bytes)) return "not typed";
                    if (!wait_for([&] { return checks.pending(); })) return "no request";
                    // The key is not queued for the next prompt.
                    if (const auto key = keyboard.take_waiting_character()) {
                      return "queued " + describe(key);
                    }
                    if (const auto key = keyboard.wait_key(0ms)) return "queued " + describe(key);
                    const std::string done = act_on_requests(checks, acted);
                    return done == c.request ? "" : "acted on " + done;
                  },
                  actions),
              "");
  }
}

TEST(Keyboard, AtAPromptTheSameBytesAreKeysOfTheAnswer) {
  EXPECT_EQ(
      on_pseudo_terminal([](int master, Keyboard& keyboard, run::RunChecks& checks) -> std::string {
        keyboard.set_at_prompt(true);
        if (!type_on(master, "\x03\x13\x10")) return "not typed";
        const std::string expected[] = {describe(Key{KeyAction::break_run}),
                                        describe(Key{KeyAction::type, 0x13}),
                                        describe(Key{KeyAction::type, 0x10})};
        for (const std::string& wanted : expected) {
          const std::string got = describe(keyboard.wait_key(STATE_DEADLINE));
          if (got != wanted) return "got " + got + " for " + wanted;
        }
        return checks.pending() ? "a request was recorded" : "";
      }),
      "");
}

TEST(Keyboard, OtherKeysWhileTheConversionWorksWaitForTheNextPrompt) {
  EXPECT_EQ(
      on_pseudo_terminal([](int master, Keyboard& keyboard, run::RunChecks& checks) -> std::string {
        if (!type_on(master, "a\x1b[D")) return "not typed";
        for (const Key& wanted : {Key{KeyAction::type, 'a'}, Key{KeyAction::left}}) {
          const std::string got = describe(keyboard.wait_key(STATE_DEADLINE));
          if (got != describe(wanted)) return "got " + got;
        }
        return checks.pending() ? "a request was recorded" : "";
      }),
      "");
}

// A pause of the run that lasts until the keyboard resumes it, and tells that it began.
struct Pause {
  std::atomic<bool> pausing{false};
  Keyboard* keyboard = nullptr;

  // The run's actions with this pause; `redraw` draws the screen again.
  run::RunChecks::Actions actions(std::function<void()> redraw = {}) {
    return {[this] {
              pausing.store(true);
              keyboard->wait_for_resume();
            },
            {},
            std::move(redraw)};
  }

  // Ctrl+S typed while the conversion works, the pause to be resumed by `on`: empty once the
  // request is recorded, else what went wrong.
  std::string request(int master, Keyboard& on, const run::RunChecks& checks) {
    keyboard = &on;
    if (!type_on(master, "\x13")) return "not typed";
    if (!wait_for([&] { return checks.pending(); })) return "no request";
    return "";
  }
};

// Ctrl+S while the conversion works, then a check on a thread of its own, which pauses the run;
// then `during` is typed. Once the run goes on, a "y" is typed: `left` gets the keys queued
// before it.
std::string pause_then_type(int master, Keyboard& keyboard, run::RunChecks& checks, Pause& pause,
                            std::string_view during, bool retry, std::vector<std::string>& left) {
  if (std::string failure = pause.request(master, keyboard, checks); !failure.empty()) {
    return failure;
  }
  // Static: on a failure the run is left paused, and the keyboard's end wakes it after the
  // scenario has returned.
  static std::atomic<bool> resumed;
  resumed.store(false);
  std::thread run([&checks] {
    checks.check();
    resumed.store(true);
  });
  std::string failure;
  if (!wait_for([&] { return pause.pausing.load(); })) failure = "the run never paused";
  const auto deadline = std::chrono::steady_clock::now() + STATE_DEADLINE;
  while (failure.empty()) {
    if (!type_on(master, during)) failure = "not typed";
    // A key that comes in before the pause has begun is taken as it would be without one:
    // then it is typed again.
    wait_for([&] {
      return resumed.load() ||
             (retry && (checks.pending() || keyboard.take_waiting_character().has_value()));
    });
    if (resumed.load()) break;
    try {
      checks.check();
    } catch (const run::RunBreak&) {
    }
    if (std::chrono::steady_clock::now() > deadline) failure = "the run never went on";
  }
  if (failure.empty() && !type_on(master, "y")) failure = "not typed";
  while (failure.empty()) {
    const std::optional<Key> key = keyboard.wait_key(STATE_DEADLINE);
    if (!key) {
      failure = "the y never came";
    } else if (key->action == KeyAction::type && key->byte == 'y') {
      break;
    } else {
      left.push_back(describe(key));
    }
  }
  if (failure.empty() && checks.pending()) failure = "a request was recorded";
  if (resumed.load()) {
    run.join();
  } else {
    run.detach();
  }
  return failure;
}

TEST(Keyboard, PauseLastsUntilAKeyWhichIsConsumed) {
  const struct {
    const char* name;
    std::string during;
  } cases[] = {
      {"a character", "x"},
      // Ctrl+Break during the pause, and its stand-in, only resume.
      {"Ctrl+C", "\x03"},
      {"Ctrl+Break", "\x1b[57362;5u"},
      {"Left", "\x1b[D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pause pause;
    std::vector<std::string> left;
    EXPECT_EQ(on_pseudo_terminal(
                  [&](int master, Keyboard& keyboard, run::RunChecks& checks) {
                    const std::string failure =
                        pause_then_type(master, keyboard, checks, pause, c.during, true, left);
                    return failure.empty() && !left.empty() ? "left " + left.front() : failure;
                  },
                  pause.actions()),
              "");
  }
}

TEST(Keyboard, InsDoesNotEndThePause) {
  Pause pause;
  EXPECT_EQ(on_pseudo_terminal(
                [&](int master, Keyboard& keyboard, run::RunChecks& checks) {
                  std::vector<std::string> left;
                  // Ins, then a character: the character ends the pause and is consumed.
                  const std::string failure =
                      pause_then_type(master, keyboard, checks, pause, "\x1b[2~x", false, left);
                  for (const std::string& key : left) {
                    if (key != describe(Key{KeyAction::insert})) return "left " + key;
                  }
                  return failure;
                },
                pause.actions()),
            "");
}

TEST(Keyboard, StopSignalEndsThePauseAndTheRunEndsAtItsCheck) {
  Pause pause;
  EXPECT_EQ(on_pseudo_terminal(
                [&](int master, Keyboard& keyboard, run::RunChecks& checks) -> std::string {
                  if (std::string failure = pause.request(master, keyboard, checks);
                      !failure.empty()) {
                    return failure;
                  }
                  std::atomic<int> ended_by{0};
                  std::thread run([&] {
                    try {
                      checks.check();
                      ended_by.store(-1);
                    } catch (const run::RunSignal& signal) {
                      ended_by.store(signal.signal_number());
                    }
                  });
                  std::string failure;
                  if (!wait_for([&] { return pause.pausing.load(); })) {
                    failure = "the run never paused";
                  } else {
                    // What the stop signal's handler does: no notice that a wait could take.
                    checks.request_signal(SIGTERM);
                    if (!wait_for([&] { return ended_by.load() != 0; })) {
                      failure = "the pause went on";
                      type_on(master, "x");
                    } else if (ended_by.load() != SIGTERM) {
                      failure = "the run went on";
                    }
                  }
                  run.join();
                  return failure;
                },
                pause.actions()),
            "");
}

TEST(Keyboard, EveryKeyEndsTheWaitForAKeyAtTheEndOfTheRun) {
  const struct {
    const char* name;
    std::string typed;  // nothing: a stop signal ends the wait
  } cases[] = {
      {"a character", "x"},
      {"Ctrl+C", "\x03"},
      {"Ctrl+S", "\x13"},
      {"Ctrl+P", "\x10"},
      {"Ctrl+Break", "\x1b[57362;5u"},
      {"a stop signal", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(on_pseudo_terminal(
                  [&](int master, Keyboard& keyboard, run::RunChecks& checks) -> std::string {
                    // Requests recorded while the run was ending, before the wait.
                    if (!type_on(master, "\x03\x13")) return "not typed";
                    if (!wait_for([&] {
                          return checks.requested(run::RunChecks::BREAK) &&
                                 checks.requested(run::RunChecks::PAUSE);
                        })) {
                      return "no requests";
                    }
                    TerminalKeyInput keys(keyboard, checks);
                    std::atomic<bool> ended{false};
                    std::atomic<int> signal_number{0};
                    std::thread wait([&] {
                      try {
                        keys.wait_any_key();
                      } catch (const run::RunSignal& signal) {
                        signal_number.store(signal.signal_number());
                      }
                      ended.store(true);
                    });
                    std::string failure;
                    // They have nothing to act on: the wait drops them, and does not end by them.
                    if (!wait_for([&] { return !checks.pending(); }))
                      failure = "the requests linger";
                    if (failure.empty() && ended.load()) failure = "ended without a key";
                    if (failure.empty() && !c.typed.empty() && !type_on(master, c.typed)) {
                      failure = "not typed";
                    }
                    if (failure.empty() && c.typed.empty()) checks.request_signal(SIGTERM);
                    if (!wait_for([&] { return ended.load(); })) {
                      if (failure.empty()) failure = "the wait went on";
                      type_on(master, "x");
                    }
                    wait.join();
                    if (!failure.empty()) return failure;
                    if (signal_number.load() != (c.typed.empty() ? SIGTERM : 0))
                      return "not ended as asked";
                    if (checks.pending()) return "a request was recorded";
                    if (const auto key = keyboard.wait_key(0ms)) return "left " + describe(key);
                    return "";
                  }),
              "");
  }
}

// Keys typed before the program took the terminal over wait in its queue as the terminal's
// ordinary mode left them; they come in order, and an LF that the ordinary mode made of Enter's
// CR is Enter again.
TEST(Keyboard, KeysTypedAheadAreReadAsTyped) {
  const Key enter{KeyAction::enter};
  const Key ctrl_j{KeyAction::nothing};
  const Key z{KeyAction::type, 'z'};
  const Key k{KeyAction::type, 'k'};
  const struct {
    const char* name;
    tcflag_t on;   // input flags of the ordinary mode, on top of the pseudo-terminal's own
    tcflag_t off;  // and taken off
    std::string ahead;
    int queued;  // the bytes the ordinary mode holds as whole lines, once it has them all
    std::string later;
    std::vector<Key> keys;
  } cases[] = {
      {"Enter with CR made LF", ICRNL, 0, "zk\r", 3, "\n\r", {z, k, enter, ctrl_j, enter}},
      {"a line not ended yet", ICRNL, 0, "z\rkz", 2, "\n", {z, enter, k, z, ctrl_j}},
      {"Ctrl+J with CR left alone", 0, ICRNL, "zk\n", 3, "\r", {z, k, ctrl_j, enter}},
      // With IGNCR a CR never reached the queue, so its LFs were typed as LFs.
      {"CR dropped", ICRNL | IGNCR, 0, "z\rk\n", 3, "\r", {z, k, ctrl_j, enter}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BeforeSession type_ahead = [&](int master, int terminal) -> std::string {
      termios ordinary{};
      if (::tcgetattr(terminal, &ordinary) != 0) return "no terminal settings";
      ordinary.c_lflag |= ICANON;
      ordinary.c_iflag = (ordinary.c_iflag | c.on) & ~c.off;
      if (::tcsetattr(terminal, TCSANOW, &ordinary) != 0) return "settings refused";
      if (!type_on(master, c.ahead)) return "not typed ahead";
      int queued = 0;
      if (!wait_for(
              [&] { return ::ioctl(terminal, FIONREAD, &queued) == 0 && queued >= c.queued; })) {
        return "only " + std::to_string(queued) + " bytes queued";
      }
      return "";
    };
    EXPECT_EQ(on_pseudo_terminal(
                  [&](int master, Keyboard& keyboard, run::RunChecks&) -> std::string {
                    keyboard.set_at_prompt(true);
                    if (!type_on(master, c.later)) return "not typed";
                    return expect_keys(keyboard, c.keys);
                  },
                  {}, type_ahead),
              "");
  }
}

// A change of the window's size, wherever the run stands, is a request to draw the screen
// again, which a check acts on; keys typed meanwhile wait in their order.
TEST(Keyboard, WindowSizeChangeIsARequestToDrawTheScreenAgain) {
  for (const bool at_prompt : {false, true}) {
    SCOPED_TRACE(at_prompt ? "at a prompt" : "while the conversion works");
    int redraws = 0;
    EXPECT_EQ(on_pseudo_terminal(
                  [&](int master, Keyboard& keyboard, run::RunChecks& checks) -> std::string {
                    keyboard.set_at_prompt(at_prompt);
                    if (!type_on(master, "a")) return "not typed";
                    winsize size{};
                    size.ws_row = 20;
                    size.ws_col = 60;
                    if (::ioctl(master, TIOCSWINSZ, &size) != 0) return "no new size";
                    if (!type_on(master, "b")) return "not typed";
                    // A wait for a key ends for the request, as a key would end it; the
                    // keys come in the order typed, before or after it.
                    std::vector<std::string> keys;
                    const auto waited = std::chrono::steady_clock::now();
                    while (!checks.requested(run::RunChecks::REDRAW)) {
                      if (const auto key = keyboard.wait_key(STATE_DEADLINE)) {
                        keys.push_back(describe(key));
                      } else if (std::chrono::steady_clock::now() - waited > STATE_DEADLINE) {
                        return "no request";
                      }
                    }
                    checks.check();
                    if (redraws != 1) return "redrawn " + std::to_string(redraws) + " times";
                    if (checks.pending()) return "a request is left";
                    while (keys.size() < 2)
                      keys.push_back(describe(keyboard.wait_key(STATE_DEADLINE)));
                    const std::vector<std::string> typed = {describe(Key{KeyAction::type, 'a'}),
                                                            describe(Key{KeyAction::type, 'b'})};
                    if (keys != typed) return "got " + keys.front() + " and " + keys.back();
                    return "";
                  },
                  {{}, {}, [&] { ++redraws; }}),
              "");
  }
}

TEST(Keyboard, WindowSizeChangeDuringAPauseIsDrawnAndThePauseGoesOn) {
  std::atomic<int> redraws{0};
  Pause pause;
  EXPECT_EQ(on_pseudo_terminal(
                [&](int master, Keyboard& keyboard, run::RunChecks& checks) -> std::string {
                  if (std::string failure = pause.request(master, keyboard, checks);
                      !failure.empty()) {
                    return failure;
                  }
                  std::atomic<bool> resumed{false};
                  std::thread run([&] {
                    checks.check();
                    resumed.store(true);
                  });
                  std::string failure;
                  winsize size{};
                  size.ws_row = 20;
                  size.ws_col = 60;
                  if (!wait_for([&] { return pause.pausing.load(); })) {
                    failure = "the run never paused";
                  } else if (::ioctl(master, TIOCSWINSZ, &size) != 0) {
                    failure = "no new size";
                  } else if (!wait_for([&] { return redraws.load() == 1; })) {
                    failure = "not redrawn";
                  } else if (resumed.load()) {
                    failure = "the pause ended";
                  }
                  if (!type_on(master, "x")) failure = "not typed";
                  run.join();
                  return failure;
                },
                pause.actions([&] { ++redraws; })),
            "");
}

}  // namespace
}  // namespace de103::console
