#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/file_names.h"
#include "conversion/input_form.h"
#include "conversion/work_sharing.h"
#include "platform/byte_stream.h"
#include "platform/file_system.h"
#include "platform/standard_input_file_system.h"
#include "run/run_checks.h"
#include "run/run_error.h"

namespace de103::conversion {

// The report extension of the command line, which replaces the input's own.
inline constexpr std::string_view REPORT_EXTENSION = ".TXT";

// Where the report of an input file named on the command line goes by default: beside it, the
// last extension of its last component replaced by ".TXT", or ".TXT" added when that component
// has none. A point that begins the component (a hidden file's) begins no extension.
std::string default_report_name(std::string_view file);

// The names of one conversion of the command line: the input as given, and the report under
// `report` when given ("-" for the standard output, see StandardOutputFileSystem), otherwise
// beside the input. The input "-" is the standard input (StandardInputFileSystem), whose
// report goes to the standard output unless `report` is given.
FileNames command_line_names(std::string_view file, const std::optional<std::string>& report);

// Converts each of `files` in turn, with the passes of the dialogue and without a console, over
// a file system that should take the host's own paths. A failure of one file is told on
// `errors` as "de103: FILE: MESSAGE" (FILE as given, MESSAGE the failure's own text; a failure
// that tells its line of the file as "de103: FILE: line N: MESSAGE (DETAIL)"), its open files
// are closed as at the end of a failed run (a failure while closing told the same way), and the
// next file is tried. Returns 0 when every file was converted, 255 when any failed. A stop
// signal closes the open files and leaves as the run::RunSignal. The files are read as `form`
// says; the FILE "-" is read through `standard_input`, which `file_system` must be or wrap.
int run_batch(const std::vector<std::string>& files, const std::optional<std::string>& report,
              platform::FileSystem& file_system, platform::ByteOutput& errors,
              run::RunChecks* checks, const WorkSharing& sharing = {}, const InputForm& form = {},
              platform::StandardInputFileSystem* standard_input = nullptr);

// The line that tells a failure of FILE on standard error, its line end included.
std::string failure_line(std::string_view file, const run::RunError& error);

}  // namespace de103::conversion
