#include <unistd.h>

#include <csignal>
#include <optional>

#include "conversion/program_flow.h"
#include "platform/posix_file_system.h"
#include "platform/printer.h"
#include "platform/standard_streams.h"
#include "platform/terminal.h"
#include "textio/console.h"
#include "textio/keyboard.h"
#include "textio/printer_copy.h"
#include "textio/run_checks.h"
#include "textio/run_error.h"
#include "textio/stop_signals.h"
#include "textio/stream_console.h"
#include "textio/terminal_console.h"

namespace {

using namespace de103;

constexpr int DEFAULT_WIDTH = 80;
constexpr int DEFAULT_HEIGHT = 25;

// No terminal at all (a pipe, cron, CI): the dialogue runs over the standard streams alone.
int run_without_terminal(platform::FileSystem& file_system) {
  textio::RunChecks checks;
  textio::StopSignals stop_signals(checks);
  platform::StandardInput input;
  platform::StandardOutput output;
  input.set_on_interrupt([&checks] { checks.check_stop(); });
  output.set_on_interrupt([&checks] { checks.check_stop(); });
  textio::StreamConsoleOutput console_output(output, textio::StreamConsoleOutput::REDIRECTED_WIDTH);
  textio::StreamKeyInput keys(input);
  keys.set_checks(&checks);
  textio::Console console(console_output, keys);
  return conversion::run_program(console, file_system, false, &checks,
                                 conversion::WorkSharing::for_host());
}

// A terminal is present: its screen shows the dialogue (or, with standard output redirected,
// is cleared and shows the answers as they are typed), and its keyboard is read for the whole
// run. Answers come from standard input when that is redirected.
int run_with_terminal(platform::FileSystem& file_system, platform::Terminal& terminal) {
  const bool input_is_console = platform::is_terminal(STDIN_FILENO);
  const bool output_is_console = platform::is_terminal(STDOUT_FILENO);
  const int columns = terminal.columns();
  const int lines = terminal.lines();
  const int width = columns > 0 ? columns : DEFAULT_WIDTH;
  const int height = lines > 1 ? lines : DEFAULT_HEIGHT;

  platform::TerminalSession session(terminal.fd(), textio::ScreenRenderer::restore_sequence());
  textio::Keyboard* keyboard_for_pause = nullptr;
  textio::PrinterCopyOutput* copy_for_switch = nullptr;
  textio::RunChecks checks(
      {[&] { keyboard_for_pause->wait_for_resume(); }, [&] { copy_for_switch->switch_copy(); }});
  textio::StopSignals stop_signals(checks);
  textio::Keyboard keyboard(terminal, checks);
  keyboard_for_pause = &keyboard;

  textio::TerminalConsoleOutput screen(terminal, width, height, platform::Terminal::utf8_locale());
  platform::StandardOutput standard_output;
  standard_output.set_on_interrupt([&checks] { checks.check_stop(); });
  textio::StreamConsoleOutput texts(standard_output, width);
  textio::SplitConsoleOutput split(texts, screen);
  textio::ConsoleOutput& shown =
      output_is_console ? static_cast<textio::ConsoleOutput&>(screen) : split;
  platform::Printer printer;
  textio::PrinterCopyOutput copy(shown, printer);
  copy_for_switch = &copy;

  platform::StandardInput standard_input;
  standard_input.set_on_interrupt([&checks] { checks.check_stop(); });
  textio::StreamKeyInput stream_keys(standard_input);
  stream_keys.set_checks(&checks);
  textio::TerminalKeyInput terminal_keys(keyboard, checks);
  textio::KeyInput& keys =
      input_is_console ? static_cast<textio::KeyInput&>(terminal_keys) : stream_keys;

  textio::Console console(copy, keys);
  return conversion::run_program(console, file_system, input_is_console && output_is_console,
                                 &checks, conversion::WorkSharing::for_host());
}

}  // namespace

int main() {
  // A closed output pipe is a refused write, and a file size limit a full disk: neither ends
  // the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  platform::PosixFileSystem file_system;
  try {
    if (std::optional<platform::Terminal> terminal = platform::Terminal::open()) {
      return run_with_terminal(file_system, *terminal);
    }
    return run_without_terminal(file_system);
  } catch (const de103::textio::RunSignal& stop) {
    // Everything is closed and given back by now.
    de103::textio::StopSignals::end_process(stop.signal_number());
  }
}
