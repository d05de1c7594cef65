/*
 * Turns the program's arguments into a CommandLine and supplies the texts for help, version and
 * usage errors. parse_command_line fills one CommandLine from left to right and returns early,
 * with a fresh one from `only` or usage_error, when an argument settles the outcome. What concerns
 * the arguments as a whole, such as the number of FILEs, is checked after the loop. Nothing is
 * printed or opened here; the caller acts on the action it gets back.
 */
#include "conversion/command_line.h"

#include "conversion/command_line_messages.h"
#include "conversion/program_flow.h"

namespace de103::conversion {
namespace {

// The raw string is shown exactly as it stands, line breaks included, and has to be kept in step
// with the options that parse_command_line takes.
constexpr std::string_view HELP = R"(Usage: de103
       de103 [--csv] [--title TEXT] [-o REPORT] FILE...
       de103 -h | --help | --version
Turns ZORVIK data files (a .CSV file with a title line put in front) into
column-aligned text reports.
Without arguments it runs its DOS-style dialogue, which asks for the file name.
With FILEs it converts each one without the dialogue and writes its report
beside it: FILE with its last extension replaced by .TXT (.TXT added when FILE
has none), replacing an existing report. FILE - is the standard input, whose
report goes to standard output.

Options:
  --csv       read FILE as standard CSV: LF, CR LF or CR line ends, "" inside
              quotes, each record one line, empty lines skipped
  --title TEXT  FILE has no title line: TEXT is the report's title
  -o REPORT   write the report to REPORT instead (one FILE only);
              -o - writes it to standard output
  -h, --help  show this help and exit
  --version   show the version and the data provider's web host, and exit
  --          end the options: every argument after it is a FILE

A failure is told on standard error as "de103: FILE: MESSAGE", and the next
FILE is tried. Exit status: 0 when every FILE was converted, 255 when any
failed, 2 for a wrong command line.
)";

// Starts from an empty CommandLine, so no files or options read before the mistake reach the
// caller.
CommandLine usage_error(std::string problem) {
  CommandLine command;
  command.action = CommandLine::Action::usage_error;
  command.problem = std::move(problem);
  return command;
}

CommandLine only(CommandLine::Action action) {
  CommandLine command;
  command.action = action;
  return command;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string_view>& arguments) {
  if (arguments.empty()) return {};
  CommandLine command;
  command.action = CommandLine::Action::convert;
  bool options_ended = false;
  bool standard_input = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // The tests run from FILE to options, and their order matters: once "--" has been seen, the
    // first branch takes everything, so "-- --csv" names a file called "--csv".
    const std::string_view argument = arguments[i];
    // "-" alone is a FILE: the standard input.
    if (options_ended || argument.size() < 2 || argument.front() != '-') {
      // This also holds after "--", where "-" still means the standard input. A second one is
      // refused because that input can be read through only once.
      if (argument == STANDARD_INPUT_NAME) {
        if (standard_input) return usage_error("FILE '-' (standard input) given twice");
        standard_input = true;
      }
      command.files.emplace_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "-h" || argument == "--help") {
      return only(CommandLine::Action::help);
    } else if (argument == "--version") {
      return only(CommandLine::Action::version);
    } else if (argument == "--csv") {
      command.form.csv = true;
    } else if (argument == "--title" || argument.starts_with("--title=")) {
      if (command.form.title) return usage_error("option '--title' given twice");
      // "--title" has 7 characters, so a longer argument is the "--title=" form and its text
      // starts at 8: "--title=Sales" gives "Sales", and "--title=" gives an empty title that still
      // counts as given.
      if (argument.size() > 7) {
        command.form.title.emplace(argument.substr(8));
      } else if (i + 1 < arguments.size()) {
        // Stepping `i` uses up the next argument as the TEXT whatever it looks like, so the loop
        // does not read it again as an option or a FILE.
        command.form.title.emplace(arguments[++i]);
      } else {
        return usage_error("option '--title' needs a TEXT");
      }
      // The TEXT stands for a title line, which is a single line; both ways of giving it pass this
      // check.
      if (command.form.title->find_first_of("\r\n") != std::string::npos) {
        return usage_error("the TEXT of '--title' holds a line end");
      }
    } else if (argument.starts_with("-o")) {
      if (command.report) return usage_error("option '-o' given twice");
      // "-oout.txt" gives "out.txt" from position 2, while a bare "-o" takes the next argument,
      // even one that begins with "-".
      if (argument.size() > 2) {
        command.report.emplace(argument.substr(2));
      } else if (i + 1 < arguments.size()) {
        command.report.emplace(arguments[++i]);
      } else {
        return usage_error("option '-o' needs a REPORT");
      }
    } else {
      return usage_error("unknown option '" + std::string(argument) + "'");
    }
  }
  if (command.files.empty()) return usage_error("no FILE given");
  // One REPORT cannot hold several reports. This waits until the loop is done, since FILEs may
  // follow the option.
  if (command.report && command.files.size() > 1) {
    return usage_error("option '-o' takes one FILE only, not " +
                       std::to_string(command.files.size()));
  }
  return command;
}

std::string_view help_text() {
  return HELP;
}

std::string version_text() {
  // DE103_VERSION must be a string literal, as it is joined to the literals beside it.
  return std::string(PROGRAM_NAME) + " " DE103_VERSION "\nCONVERTS DATA .CSV FILE FROM " +
         std::string(web_host_name()) + "\n";
}

std::string usage_error_text(std::string_view problem) {
  const std::string name(PROGRAM_NAME);
  // The problem may quote an argument, so it goes through shown_name to keep its control bytes
  // from breaking the line.
  return name + ": " + shown_name(problem) + "\nTry '" + name + " --help' for more information.\n";
}

}  // namespace de103::conversion
