#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/input_form.h"

namespace de103::conversion {

// The name that the program's messages on standard error begin with.
inline constexpr std::string_view PROGRAM_NAME = "de103";
// The exit code after a usage error; the conversions end with EXIT_NORMAL or EXIT_FAILURE_REPORTED.
inline constexpr int EXIT_USAGE_ERROR = 2;
// The report name of -o that stands for the standard output.
inline constexpr std::string_view STANDARD_OUTPUT_NAME = "-";
// The FILE that stands for the standard input.
inline constexpr std::string_view STANDARD_INPUT_NAME = "-";

// What the arguments behind the program's name ask for.
struct CommandLine {
  enum class Action {
    dialogue,     // no arguments at all: the DOS-style dialogue
    help,         // -h or --help
    version,      // --version
    convert,      // each of `files`, without a console
    usage_error,  // `problem` says what is wrong
  };
  Action action = Action::dialogue;
  std::vector<std::string> files;
  std::optional<std::string> report;  // the REPORT of -o
  InputForm form;                     // --csv, --title TEXT
  std::string problem;
};

// Reads the arguments from left to right: the first -h, --help or --version, or the first
// mistake, decides; options and FILEs may come in any order, and after "--" every argument is
// a FILE. -o takes the next argument, or the rest of its own ("-oREPORT"); --title the next
// one, or what follows "--title=". The FILE "-", the standard input, may be given once.
CommandLine parse_command_line(const std::vector<std::string_view>& arguments);

// What --help shows on standard output.
std::string_view help_text();
// What --version shows on standard output: the version and the banner's web host.
std::string version_text();
// What a usage error shows on standard error: the problem and a hint, one line each.
std::string usage_error_text(std::string_view problem);

}  // namespace de103::conversion
