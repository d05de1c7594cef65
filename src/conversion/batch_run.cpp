/*
 * Converts the named files one after another without a console and tells their failures on the
 * error stream. For each name, run_batch gets the paths from command_line_names, runs the passes
 * inside a RunFrame of that file, and lets the exit code decide whether warnings or hints are
 * looked for. The titles in messages are worked out apart from the paths but from the same name
 * and REPORT, so a new special name has to be handled in both places. One RunFiles serves the
 * whole loop, while the frame and the remembered failure belong to a single file.
 */
#include "conversion/batch_run.h"

#include <optional>

#include "conversion/command_line.h"
#include "conversion/command_line_messages.h"
#include "conversion/input_signs.h"
#include "conversion/passes.h"
#include "conversion/run_frame.h"
#include "datafile/channel_table.h"
#include "datafile/file_lines.h"
#include "datafile/refusal_failures.h"
#include "platform/standard_output_file_system.h"
#include "platform/standard_streams.h"

namespace de103::conversion {

// A point begins an extension only if it lies in the last component with some character other than
// a point before it. So "a.b.csv" gives "a.b.TXT"; "data.d/list" gives "data.d/list.TXT", as the
// point at 4 lies before the component at 7; and "..a" gives "..a.TXT", as its first other
// character, at 2, comes after the point at 1.
std::string default_report_name(std::string_view file) {
  const std::size_t slash = file.rfind('/');
  const std::size_t component = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t point = file.rfind('.');
  const bool has_extension = point != std::string_view::npos && point > component &&
                             file.find_first_not_of('.', component) < point;
  return std::string(file.substr(0, has_extension ? point : file.size())) +
         std::string(REPORT_EXTENSION);
}

FileNames command_line_names(std::string_view file, const std::optional<std::string>& report) {
  FileNames names;
  // typed_name keeps the name as given, even where input_name is replaced by the standard input's
  // path below.
  names.typed_name = file;
  names.input_name = file;
  if (file == STANDARD_INPUT_NAME) {
    names.input_name = platform::StandardInputFileSystem::STANDARD_INPUT_PATH;
    // This case must leave before default_report_name is asked, which would make "-.TXT" of the
    // name. With a REPORT, the input path just set stays and the report is chosen below as for any
    // other file.
    if (!report) {
      names.output_name = platform::StandardOutputFileSystem::STANDARD_OUTPUT_PATH;
      return names;
    }
  }
  if (!report) {
    names.output_name = default_report_name(file);
  } else if (*report == STANDARD_OUTPUT_NAME) {
    names.output_name = platform::StandardOutputFileSystem::STANDARD_OUTPUT_PATH;
  } else {
    names.output_name = *report;
  }
  return names;
}

namespace {

// Makes the standard input a file that the passes can read.
void prepare_standard_input(platform::StandardInputFileSystem& standard_input,
                            run::RunChecks* checks) {
  using Step = platform::StandardInputFileSystem::Prepared::Step;
  // The callback passes a stop request on through `checks`, and does nothing when the caller gave
  // none.
  const platform::StandardInputFileSystem::Prepared prepared = standard_input.prepare([checks] {
    if (checks) checks->check_stop();
  });
  if (prepared.refusal == platform::Refusal::none) return;
  // The step that was refused selects the operation, and refusal_failure needs both to choose the
  // failure; a step that is neither read nor create counts as a write.
  const datafile::FileOperation operation =
      prepared.step == Step::read     ? datafile::FileOperation::read
      : prepared.step == Step::create ? datafile::FileOperation::create
                                      : datafile::FileOperation::write;
  run::fail_run(datafile::refusal_failure(operation, prepared.refusal), run::CallSite::current());
}

// The failures of reading an input whose cause its start may show.
bool failed_reading(const run::RunError& error) {
  // Hints are drawn from the start of the input, which says nothing about a failure of the report.
  if (error.file() != run::FailedFile::input) return false;
  const int number = error.number();
  return number == run::INPUT_PAST_END || number == run::ILLEGAL_FUNCTION_CALL ||
         number == run::SUBSCRIPT_OUT_OF_RANGE;
}

// The line of the input where `error` was met, when it tells one; counted only now, from the
// file's start up to the byte where it was met, so that the reading never counts lines for it.
std::optional<std::uint64_t> line_of_failure(const run::RunError& error,
                                             platform::FileSystem& file_system,
                                             const FileNames& names) {
  // A line the error already carries wins, and 0 stands for none. An offset is turned into a line
  // only for the input, because the bytes counted here are those of input_name.
  if (error.line() > 0) return error.line();
  if (!error.offset() || error.file() != run::FailedFile::input) return std::nullopt;
  return datafile::line_of_byte(file_system, names.input_name, *error.offset());
}

constexpr std::string_view HINT_DANGLING_REPORT =
    "the report is a symbolic link to a file that does not exist, which is not made: remove the "
    "link, or give -o another REPORT";

}  // namespace

std::string input_title(std::string_view file) {
  return file == STANDARD_INPUT_NAME ? std::string(STANDARD_INPUT_TITLE) : std::string(file);
}

std::string report_title(std::string_view file, const std::optional<std::string>& report) {
  if (!report && file == STANDARD_INPUT_NAME) return std::string(STANDARD_OUTPUT_TITLE);
  if (!report) return default_report_name(file);
  if (*report == STANDARD_OUTPUT_NAME) return std::string(STANDARD_OUTPUT_TITLE);
  // A REPORT can also name a standard stream by a path; the message then shows the stream's title
  // instead of that path.
  if (const std::optional<int> stream = platform::StandardOutputFileSystem::stream_of(*report)) {
    return std::string(*stream == platform::STANDARD_ERROR ? STANDARD_ERROR_TITLE
                                                           : STANDARD_OUTPUT_TITLE);
  }
  return *report;
}

int run_batch(const std::vector<std::string>& files, const std::optional<std::string>& report,
              platform::FileSystem& file_system, platform::ByteOutput& errors,
              run::RunChecks* checks, const WorkSharing& sharing, const InputForm& form,
              platform::StandardInputFileSystem* standard_input) {
  RunFiles run_files(file_system, checks);
  datafile::ChannelTable& channels = run_files.channels;
  // Each file is a run of its own, framed as the dialogue's run is: a failure ends its file's
  // run alone.

  bool all_converted = true;
  for (const std::string& file : files) {
    const FileNames names = command_line_names(file, report);
    std::optional<run::RunError> failure;  // the run's own, the first told
    const auto tell = [&](const run::RunError& error) {
      const bool of_report = error.file() == run::FailedFile::report;
      errors.write(failure_line(of_report ? report_title(file, report) : input_title(file),
                                error.message(), line_of_failure(error, file_system, names),
                                error.detail()));
      // Not found, for a report, can mean a link whose target is missing; the link is looked for
      // only after this failure, and the hint follows the failure line it explains.
      if (of_report && error.number() == run::FILE_NOT_FOUND &&
          file_system.dangling_link(names.output_name)) {
        errors.write(hint_line(HINT_DANGLING_REPORT));
      }
    };
    // The handler can run more than once for a file, as when closing fails after the run did. Each
    // failure is told, but only the first is kept, since the hints below depend on what stopped
    // the run.
    RunFrame frame(channels, [&](const run::RunError& error) {
      if (!failure) failure = error;
      tell(error);
    });
    // The standard input is prepared inside the frame, so that a refusal there is told as this
    // file's failure and the loop goes on to the next one.
    const int exit_code = frame.execute([&] {
      if (standard_input && file == STANDARD_INPUT_NAME) {
        prepare_standard_input(*standard_input, checks);
      }
      run_passes(run_files.reader, run_files.writer, names, sharing, form);
    });
    // The signs of a file meant as standard CSV tell what --csv would change: none with it.
    if (exit_code == EXIT_NORMAL) {
      if (!form.csv) {
        errors.write(warnings_for(input_title(file), look_at_input(file_system, names.input_name,
                                                                   LOOK_BEHIND_CONVERSION)));
      }
    } else {
      if (!form.csv && failure && failed_reading(*failure)) {
        errors.write(hints_for(look_at_input(file_system, names.input_name, LOOK_BEHIND_FAILURE)));
      }
      // One failed file settles the exit code for the whole batch, and later successes do not set
      // it back.
      all_converted = false;
    }
  }
  return all_converted ? conversion::EXIT_NORMAL : conversion::EXIT_FAILURE_REPORTED;
}

}  // namespace de103::conversion
