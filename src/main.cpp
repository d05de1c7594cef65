#include <csignal>
#include <optional>
#include <unistd.h>

#include "conversion/program_flow.h"
#include "platform/posix_file_system.h"
#include "platform/standard_streams.h"
#include "platform/terminal_mode.h"
#include "textio/console.h"
#include "textio/stream_console.h"

int main() {
  using namespace de103;
  // A closed output pipe is a refused write, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  // A file size limit is a full disk, not the end of the process.
  std::signal(SIGXFSZ, SIG_IGN);

  const bool input_is_console = platform::is_terminal(STDIN_FILENO);
  const bool output_is_console = platform::is_terminal(STDOUT_FILENO);
  const int columns = output_is_console ? platform::terminal_columns(STDOUT_FILENO) : 0;

  std::optional<platform::RawInputMode> raw_input;
  if (input_is_console) raw_input.emplace(STDIN_FILENO);

  platform::StandardInput input;
  platform::StandardOutput output;
  platform::PosixFileSystem file_system;
  textio::StreamConsoleOutput console_output(
      output, columns > 0 ? columns : textio::StreamConsoleOutput::REDIRECTED_WIDTH,
      output_is_console);
  textio::StreamKeyInput keys(input, input_is_console);
  textio::Console console(console_output, keys);

  return conversion::run_program(console, file_system, input_is_console && output_is_console);
}
