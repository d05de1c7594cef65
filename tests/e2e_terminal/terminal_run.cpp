/*
 * Runs the program in a private tmux server and lets a test drive it like a person at a terminal.
 * start() writes a shell script that records the terminal settings, runs the program, records its
 * exit code and then prints END_MARK; the script and the test talk through files in the control
 * folder. Keys go in through tmux commands, and the wait functions capture the pane again and
 * again until it shows the wanted state. wait_for_end() gathers the exit code, settings and last
 * screen into a RunEnd, which terminal_restored() judges.
 */
#include "e2e_terminal/terminal_run.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "e2e/expected_banner.h"
#include "e2e_terminal/command.h"

namespace de103::e2e_terminal {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view SESSION = "de103";
constexpr auto POLL_INTERVAL = 20ms;
// How long press_key_until_end() gives one key to end the program before it sends the next.
constexpr auto KEY_RETRY_INTERVAL = 400ms;

// Single-quoted for the shell; the paths used here hold no quote.
std::string shell_quoted(const std::string& text) {
  return "'" + text + "'";
}

// The process id keeps test processes apart and the counter keeps apart the runs within one, so
// each run has a tmux server of its own and kill-server ends no other.
std::string unique_socket_name() {
  static std::atomic<int> counter{0};
  return "de103-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Gives two digits and a blank for each byte: "\x1b[" becomes "1b 5b ". The unsigned cast keeps
// bytes from 0x80 up from being negative, which would make the table index negative too.
std::string hex_bytes(std::string_view bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += DIGITS[byte >> 4];
    hex += DIGITS[byte & 15];
    hex += ' ';
  }
  return hex;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

// The state is looked at before the clock, so it is tested at least once and once more after the
// last sleep. The deadline does not interrupt a state function that is itself slow.
bool poll_until(const std::function<bool()>& state, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (state()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
}

bool tmux_available() {
  // The static makes tmux run once per process; later calls return the stored answer.
  static const bool available = [] {
    const CommandResult result = run_command({"tmux", "-V"});
    return result.started && result.exit_code == 0;
  }();
  return available;
}

ScratchDir::ScratchDir(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp writes the final name over the X's in the buffer, so path_ can be set only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all reports a failed removal there instead of throwing out of a
  // destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

// Both folders are derived from scratch_, which must therefore be declared before them in the
// class. The program runs in the work folder; the harness keeps its own files in the control
// folder, so that a test can count what the program left behind.
TerminalRun::TerminalRun(RunOptions options)
    : options_(std::move(options)),
      scratch_("de103-terminal"),
      work_(scratch_.path() / "work"),
      control_(scratch_.path() / "control"),
      socket_(unique_socket_name()) {
  fs::create_directory(work_);
  fs::create_directory(control_);
}

// The server is killed before the members are destroyed, so the pane's processes are told to go
// before their folder is removed. Without a start there is no server to kill.
TerminalRun::~TerminalRun() {
  if (server_started_) run_command({"tmux", "-L", socket_, "kill-server"});
}

void TerminalRun::put_file(std::string_view name, std::string_view bytes) const {
  write_file(work_ / name, bytes);
}

void TerminalRun::link_file(std::string_view name, const fs::path& source) const {
  // A hard link makes a large input available without copying it; source and work folder must be
  // on the same file system.
  fs::create_hard_link(source, work_ / name);
}

void TerminalRun::start() {
  const std::string control = control_.string();
  std::string path_prefix;
  if (options_.printer_stand_in) {
    const fs::path bin = control_ / "bin";
    fs::create_directory(bin);
    write_file(bin / "lp",
               "#!/bin/sh\n"
               "cat > " +
                   shell_quoted(control + "/printed.new") + " && mv " +
                   shell_quoted(control + "/printed.new") + " " +
                   shell_quoted(control + "/printed") + "\n");
    fs::permissions(bin / "lp", fs::perms::owner_all);
    path_prefix = bin.string() + ":";
  }
  // The coloured line shows that the program's first clearing leaves no colour of before.
  // When the output is recorded, the program starts once the recording runs.
  const std::string script =
      "c=" + shell_quoted(control) + "\n" +
      (options_.record_output ? "while [ ! -e \"$c/recording\" ]; do sleep 0.02; done\n" : "") +
      "printf '\\033[1;33;44m%s\\033[0m\\r\\n' 'the terminal before the run'\n"
      "stty -g > \"$c/stty.before\"\n" +
      (options_.held_start ? "while [ ! -e \"$c/go\" ]; do sleep 0.02; done\n" : "") +
      "sh -c 'echo $$ > \"$0/pid.new\" && mv \"$0/pid.new\" \"$0/pid\" && exec \"$@\"' \"$c\" \\\n"
      "  env -u COLUMNS -u LINES TERM=" +
      shell_quoted(options_.term) + " LANG=" + shell_quoted(options_.locale) +
      " LC_ALL=" + shell_quoted(options_.locale) + " PATH=\"" + path_prefix + "$PATH\" " +
      shell_quoted(DE103_BINARY) +
      "\n"
      "code=$?\n"
      "stty -g > \"$c/stty.after\"\n"
      "echo \"$code\" > \"$c/exit.new\" && mv \"$c/exit.new\" \"$c/exit\"\n"
      "printf '%s' '" +
      std::string(END_MARK) +
      "'\n"
      "exec sleep 3600\n";
  // The inner sh writes its own process id and then becomes the program through exec, so the pid
  // file names the program itself. The pid and exit files appear by renaming, hence complete. The
  // settings are saved before the exit file is made, and the mark comes last. The final sleep
  // keeps the pane open for captures after the program has gone.
  write_file(control_ / "run.sh", script);

  const std::string width = std::to_string(WIDTH);
  const std::string height = std::to_string(HEIGHT);
  const std::string command = "sh " + shell_quoted((control_ / "run.sh").string());
  // Set before the command, so that the destructor also cleans up when new-session fails after the
  // server has come up.
  server_started_ = true;
  // The empty configuration file keeps the user's own tmux settings out of the test.
  tmux_checked({"-f", "/dev/null", "new-session", "-d", "-s", SESSION, "-x", width, "-y", height,
                "-c", work_.string(), command});
  if (options_.record_output) {
    tmux_checked({"pipe-pane", "-O", "-t", SESSION,
                  "cat > " + shell_quoted((control_ / "output").string())});
    // The script waits for this file; making it only after pipe-pane puts the program's first
    // output into the recording too.
    write_file(control_ / "recording", "");
  }
}

// Has an effect only with held_start, where the script waits for this file before it runs the
// program.
void TerminalRun::release_start() {
  write_file(control_ / "go", "");
}

// Takes lines first, while tmux is given the width first.
void TerminalRun::resize(int lines, int columns) {
  tmux_checked(
      {"resize-window", "-t", SESSION, "-x", std::to_string(columns), "-y", std::to_string(lines)});
}

std::string TerminalRun::terminal_output() const {
  const fs::path output = control_ / "output";
  return fs::exists(output) ? read_file(output) : std::string();
}

// Waits for the pid file, as start() returns without waiting for the script to get that far.
pid_t TerminalRun::program_pid() const {
  const fs::path pid_file = control_ / "pid";
  if (!poll_until([&] { return fs::exists(pid_file); })) {
    throw std::runtime_error("the program was never started");
  }
  return static_cast<pid_t>(std::stol(read_file(pid_file)));
}

// Takes the complete command line, "tmux" included. A failed command throws with tmux's error
// text, so callers need not check the result.
std::string TerminalRun::run_tmux(const std::vector<std::string>& argv) const {
  const CommandResult result = run_command(argv);
  if (!result.started || result.exit_code != 0) {
    std::string line;
    for (const auto& argument : argv) line += argument + " ";
    throw std::runtime_error("tmux failed (" + std::to_string(result.exit_code) + "): " + line +
                             "\n" + result.err);
  }
  return result.out;
}

void TerminalRun::tmux_checked(std::initializer_list<std::string_view> arguments) const {
  std::vector<std::string> argv = {"tmux", "-u", "-L", socket_};
  for (const auto argument : arguments) argv.emplace_back(argument);
  run_tmux(argv);
}

// Names are looked up by tmux: "Enter" or "C-c" is one key press. Text to be typed as it stands
// goes through type().
void TerminalRun::keys(std::initializer_list<std::string_view> names) {
  std::vector<std::string> argv = {"tmux", "-L", socket_, "send-keys", "-t", std::string(SESSION)};
  for (const auto name : names) argv.emplace_back(name);
  run_tmux(argv);
}

// With -l tmux takes the text literally, so "Enter" would arrive as five letters.
void TerminalRun::type(std::string_view text) {
  run_tmux({"tmux", "-u", "-L", socket_, "send-keys", "-t", std::string(SESSION), "-l",
            std::string(text)});
}

// With -H each argument is one byte in hexadecimal: "\x1b[57362u" is sent as 1b 5b 35 37 33 36 32
// 75.
void TerminalRun::send_bytes(std::string_view bytes) {
  std::vector<std::string> argv = {"tmux", "-L", socket_, "send-keys", "-t", std::string(SESSION),
                                   "-H"};
  std::istringstream hex(hex_bytes(bytes));
  for (std::string byte; hex >> byte;) argv.push_back(byte);
  run_tmux(argv);
}

Screen TerminalRun::capture() const {
  // One client command line, so that the cursor and the cells are read together.
  const std::string out = run_tmux({"tmux",
                                    "-u",
                                    "-L",
                                    socket_,
                                    "display",
                                    "-p",
                                    "-t",
                                    std::string(SESSION),
                                    "#{pane_width} #{pane_height}",
                                    ";",
                                    "display",
                                    "-p",
                                    "-t",
                                    std::string(SESSION),
                                    "#{cursor_x} #{cursor_y} #{cursor_flag} "
                                    "#{scroll_region_upper} #{scroll_region_lower}",
                                    ";",
                                    "capture-pane",
                                    "-p",
                                    "-e",
                                    "-N",
                                    "-t",
                                    std::string(SESSION)});
  // The output holds the pane size on its first line, the cursor and scroll region on its second,
  // and the cells after that.
  const std::size_t end_of_size = out.find('\n');
  // If the first line end is missing, the second search is left out: npos + 1 wraps to 0 and would
  // start again from the beginning.
  const std::size_t end_of_state =
      end_of_size == std::string::npos ? end_of_size : out.find('\n', end_of_size + 1);
  if (end_of_state == std::string::npos) throw std::runtime_error("no pane state: " + out);
  std::istringstream size(out.substr(0, end_of_size));
  int width = 0;
  int height = 0;
  if (!(size >> width >> height)) throw std::runtime_error("no pane size: " + out);
  // The size comes from the pane and not from WIDTH and HEIGHT, because resize() can change it.
  return Screen::parse(
      std::string_view(out).substr(end_of_size + 1, end_of_state - end_of_size - 1),
      std::string_view(out).substr(end_of_state + 1), width, height);
}

::testing::AssertionResult TerminalRun::wait_for(const std::function<bool(const Screen&)>& state,
                                                 std::string_view what,
                                                 std::chrono::milliseconds deadline) {
  // Each look replaces screen_, so on success it holds the very capture that met the condition,
  // and on failure the last one seen.
  const bool held = poll_until(
      [&] {
        screen_ = capture();
        return state(screen_);
      },
      deadline);
  if (held) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the screen never showed " << what << "; it shows\n"
                                       << screen_.dump();
}

::testing::AssertionResult TerminalRun::wait_for_lines(const std::vector<std::string>& lines,
                                                       std::string_view what) {
  ::testing::AssertionResult result =
      wait_for([&](const Screen& screen) { return screen.shows(lines, END_MARK); }, what);
  // The expected lines are framed like those of dump(), so that the two listings can be compared
  // by eye.
  if (!result) {
    result << "expected, from the top:\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      result << (i < 9 ? " " : "") << i + 1 << " |" << padded(lines[i]) << "|\n";
    }
  }
  return result;
}

// The script makes the exit file after both settings files, so all three can be read once this is
// true.
bool TerminalRun::ended() const {
  return fs::exists(control_ / "exit");
}

::testing::AssertionResult TerminalRun::wait_for_end(RunEnd& end) {
  // The exit file comes before the mark is printed, so an ended program is not enough: the mark
  // has to be waited for as well, or the final screen could be captured too early.
  if (!poll_until([&] { return ended(); })) {
    screen_ = capture();
    return ::testing::AssertionFailure() << "the program never ended; the screen shows\n"
                                         << screen_.dump();
  }
  ::testing::AssertionResult marked = wait_for(
      [](const Screen& screen) { return screen.find(END_MARK).first != 0; }, "the end mark");
  if (!marked) return marked;
  end.exit_code = std::stoi(read_file(control_ / "exit"));
  end.stty_before = trimmed(read_file(control_ / "stty.before"));
  end.stty_after = trimmed(read_file(control_ / "stty.after"));
  end.screen = screen_;
  // The script prints the mark without moving the cursor first, so its position tells where the
  // run left the cursor.
  std::tie(end.mark_line, end.mark_column) = screen_.find(END_MARK);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TerminalRun::press_key_until_end(RunEnd& end) {
  // The key is repeated until the exit file appears, so that the outcome does not hang on a single
  // key sent before the program waits for one.
  const bool done = poll_until([&] {
    keys({"C-q"});
    return poll_until([&] { return ended(); }, KEY_RETRY_INTERVAL);
  });
  if (!done) {
    screen_ = capture();
    return ::testing::AssertionFailure() << "no key ended the program; the screen shows\n"
                                         << screen_.dump();
  }
  return wait_for_end(end);
}

std::optional<std::string> TerminalRun::printed() const {
  // No value means that nothing was printed, which differs from an empty print.
  if (!fs::exists(control_ / "printed")) return std::nullopt;
  return read_file(control_ / "printed");
}

std::vector<std::string> lines_after_banner(const std::vector<std::string>& more) {
  std::vector<std::string> lines = e2e::expected_banner_lines();
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

std::string function_key_line() {
  std::string line;
  // Each number starts a field of 8 characters: 1 at column 1, 2 at column 9, 10 at column 73. The
  // line is 80 characters long.
  for (int key = 1; key <= 10; ++key) {
    line += std::to_string(key);
    line.resize(static_cast<std::size_t>(key * 8), ' ');
  }
  return line;
}

std::string example_input() {
  return read_file(fs::path(DE103_EXAMPLES_DIR) / "ZK.CSV");
}

std::string example_report() {
  return read_file(fs::path(DE103_FIXTURES_DIR) / "ZK.TXT");
}

::testing::AssertionResult terminal_restored(const RunEnd& end) {
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  bool restored = true;
  // Only the first fault replaces the success by a failure; later ones add to its message, so that
  // one run reports everything left wrong.
  auto fault = [&](const std::string& what) {
    if (restored) result = ::testing::AssertionFailure();
    restored = false;
    result << what << "\n";
  };
  // Empty settings count as a fault, since two failed readings would otherwise compare as equal.
  if (end.stty_before.empty() || end.stty_before != end.stty_after) {
    fault("terminal settings before: " + end.stty_before +
          "\n                   after: " + end.stty_after);
  }
  if (!end.screen.cursor_visible()) fault("the cursor is left hidden");
  // The region must span the whole screen at its starting height, so a run whose height was
  // changed does not pass here.
  if (end.screen.region_top() != 1 || end.screen.region_bottom() != TerminalRun::HEIGHT) {
    fault("the scroll region is left at lines " + std::to_string(end.screen.region_top()) + " to " +
          std::to_string(end.screen.region_bottom()));
  }
  if (end.mark_line != 0 && end.screen.attribute(end.mark_line, end.mark_column) != Attribute{}) {
    const Attribute& left = end.screen.attribute(end.mark_line, end.mark_column);
    fault("text written after the run has colours " + std::to_string(left.foreground) + " on " +
          std::to_string(left.background) + (left.other ? " and another rendition" : ""));
  }
  if (!restored) result << end.screen.dump();
  return result;
}

}  // namespace de103::e2e_terminal
