#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cell_screen_renderer.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/printer_copy.h"
#include "console/screen_renderer.h"
#include "console/stream_console.h"
#include "console/terminal_console.h"
#include "conversion/batch_run.h"
#include "conversion/command_line.h"
#include "conversion/program_flow.h"
#include "conversion/run_frame.h"
#include "datafile/byte_kernel_choice.h"
#include "platform/host_file_system.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/standard_input_file_system.h"
#include "platform/standard_output_file_system.h"
#include "platform/standard_streams.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "run/run_checks.h"
#include "run/run_error.h"

namespace {

using namespace de103;

constexpr int DEFAULT_WIDTH = 80;
constexpr int DEFAULT_HEIGHT = 25;

// The threads of a run fit the processors it may use. For the tests alone,
// DE103_TEST_PROCESSORS=N (1 to 1024) shares the passes as on N processors, so that a test means
// the same on any machine.
conversion::WorkSharing sharing_for_run() {
  if (const char* forced = std::getenv("DE103_TEST_PROCESSORS")) {
    char* end = nullptr;
    const unsigned long processors = std::strtoul(forced, &end, 10);
    if (end != forced && *end == '\0' && processors >= 1 && processors <= 1024) {
      return conversion::WorkSharing::for_processors(static_cast<unsigned>(processors));
    }
  }
  return conversion::WorkSharing::for_host();
}

// No terminal at all (a pipe, cron, CI): the dialogue runs over the standard streams alone.
int run_without_terminal(platform::FileSystem& file_system,
                         const conversion::WorkSharing& sharing) {
  // Declared first, so it is destroyed last: the stop signals, both callbacks and the key input
  // refer to it.
  run::RunChecks checks;
  platform::StopSignals stop_signals(checks);
  platform::StandardInput input;
  platform::StandardOutput output;
  input.set_on_interrupt([&checks] { checks.check_stop(); });
  output.set_on_interrupt([&checks] { checks.check_stop(); });
  console::StreamConsoleOutput console_output(output,
                                              console::StreamConsoleOutput::REDIRECTED_WIDTH);
  console::StreamKeyInput keys(input);
  keys.set_checks(&checks);
  console::Console console(console_output, keys);
  return conversion::run_program(console, file_system, false, &checks, sharing);
}

// A terminal is present: its screen shows the dialogue (or, with standard output redirected,
// is cleared and shows the answers as they are typed), and its keyboard is read for the whole
// run. Answers come from standard input when that is redirected.
int run_with_terminal(platform::FileSystem& file_system, platform::Terminal& terminal,
                      const conversion::WorkSharing& sharing) {
  const bool input_is_console = platform::is_terminal(platform::STANDARD_INPUT);
  const bool output_is_console = platform::is_terminal(platform::STANDARD_OUTPUT);
  const int columns = terminal.columns();
  const int lines = terminal.lines();
  const int width = columns > 0 ? columns : DEFAULT_WIDTH;
  const int height = lines > 1 ? lines : DEFAULT_HEIGHT;

  // A console of character cells is drawn cell by cell; a terminal takes control sequences.
  platform::ScreenCells* const cells = terminal.cells();
  platform::TerminalSession session(
      terminal, cells != nullptr ? std::string() : console::ScreenRenderer::restore_sequence());
  run::RunChecks checks;
  platform::StopSignals stop_signals(checks);
  console::Keyboard keyboard(terminal, checks);

  std::unique_ptr<console::ModelRenderer> renderer;
  if (cells != nullptr) {
    renderer = std::make_unique<console::CellScreenRenderer>(*cells);
  } else {
    renderer =
        std::make_unique<console::ScreenRenderer>(terminal, platform::Terminal::utf8_locale());
  }
  console::TerminalConsoleOutput screen(std::move(renderer), width, height,
                                        [&] { return terminal.window_size(); });
  platform::StandardOutput standard_output;
  standard_output.set_on_interrupt([&checks] { checks.check_stop(); });
  console::StreamConsoleOutput texts(standard_output, width);
  console::SplitConsoleOutput split(texts, screen);
  console::ConsoleOutput& shown =
      output_is_console ? static_cast<console::ConsoleOutput&>(screen) : split;
  platform::Printer printer;
  printer.set_on_interrupt([&checks] { checks.check_stop(); });
  console::PrinterCopyOutput copy(shown, printer);
  // The keys that act during the whole run act on what is made now.
  checks.set_actions(
      {[&] { keyboard.wait_for_resume(); }, [&] { copy.switch_copy(); }, [&] { screen.redraw(); }});

  platform::StandardInput standard_input;
  standard_input.set_on_interrupt([&checks] { checks.check_stop(); });
  console::StreamKeyInput stream_keys(standard_input);
  stream_keys.set_checks(&checks);
  console::TerminalKeyInput terminal_keys(keyboard, checks);
  console::KeyInput& keys =
      input_is_console ? static_cast<console::KeyInput&>(terminal_keys) : stream_keys;

  console::Console console(copy, keys);
  return conversion::run_program(console, file_system, input_is_console && output_is_console,
                                 &checks, sharing);
}

// With arguments the program is a tool for scripts: no terminal, no dialogue, the host's own
// file names, and the report to standard output when asked.
int run_command_line(const conversion::CommandLine& command,
                     const conversion::WorkSharing& sharing) {
  using Action = conversion::CommandLine::Action;
  platform::StandardOutput output;
  platform::StandardError errors;
  switch (command.action) {
    case Action::help:
    case Action::version: {
      const bool shown = output.write(command.action == Action::help ? conversion::help_text()
                                                                     : conversion::version_text());
      return shown ? conversion::EXIT_NORMAL : conversion::EXIT_FAILURE_REPORTED;
    }
    case Action::usage_error:
      errors.write(conversion::usage_error_text(command.problem));
      return conversion::EXIT_USAGE_ERROR;
    case Action::dialogue:
    case Action::convert:
      break;
  }
  const platform::ClosedStreams closed = platform::hold_closed_standard_streams();
  run::RunChecks checks;
  platform::StopSignals stop_signals(checks);
  platform::HostFileSystem host_files(platform::PathStyle::host);
  host_files.set_transfer_threads(sharing.transfer_threads);
  platform::StandardOutputFileSystem output_files(host_files, closed.output, closed.error);
  platform::StandardInputFileSystem file_system(output_files);
  return conversion::run_batch(command.files, command.report, file_system, errors, &checks, sharing,
                               command.form, &file_system);
}

// A failure before any run is framed, on standard error; nothing is open yet.
void tell_unframed_failure(std::string_view message) {
  platform::StandardError errors;
  errors.write(conversion::PROGRAM_NAME);
  errors.write(": ");
  errors.write(message);
  errors.write("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Without the memory that the C++ runtime keeps for its exceptions, no failure could be
  // raised: told before anything else is tried.
  if (!platform::prepare_process()) {
    tell_unframed_failure(run::failure_message(run::OUT_OF_MEMORY));
    return conversion::EXIT_FAILURE_REPORTED;
  }
  // Every run is framed where it is made (conversion::RunFrame), which reports its failures and
  // ends it; what is caught here came before any run was framed, or is a stop signal that the
  // frame has let pass with every file closed.
  try {
    // A kernel that a test chose but this processor or build lacks is never run.
    if (const std::string refusal = datafile::byte_kernel_refusal(); !refusal.empty()) {
      tell_unframed_failure(refusal);
      return conversion::EXIT_FAILURE_REPORTED;
    }
    const std::vector<std::string> arguments = platform::command_arguments(argc, argv);
    const conversion::CommandLine command = conversion::parse_command_line(
        std::vector<std::string_view>(arguments.begin(), arguments.end()));
    // The threads of a run fit the processors it may use.
    const conversion::WorkSharing sharing = sharing_for_run();
    if (command.action != conversion::CommandLine::Action::dialogue) {
      return run_command_line(command, sharing);
    }
    platform::HostFileSystem file_system;
    file_system.set_transfer_threads(sharing.transfer_threads);
    if (std::optional<platform::Terminal> terminal = platform::Terminal::open()) {
      return run_with_terminal(file_system, *terminal, sharing);
    }
    return run_without_terminal(file_system, sharing);
  } catch (const run::RunSignal& stop) {
    // Everything is closed and given back by now.
    platform::StopSignals::end_process(stop.signal_number());
  } catch (const run::RunError& error) {
    // No console or report line exists yet: told as the command line tells a failure.
    tell_unframed_failure(error.message());
  } catch (const std::bad_alloc&) {
    tell_unframed_failure(run::failure_message(run::OUT_OF_MEMORY));
  }
  return conversion::EXIT_FAILURE_REPORTED;
}
