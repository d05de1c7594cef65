#include "conversion/batch_run.h"

#include "conversion/command_line.h"
#include "conversion/passes.h"
#include "conversion/run_frame.h"
#include "datafile/channel_table.h"
#include "datafile/refusal_failures.h"
#include "platform/standard_output_file_system.h"

namespace de103::conversion {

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
  names.typed_name = file;
  names.input_name = file;
  if (file == STANDARD_INPUT_NAME) {
    names.input_name = platform::StandardInputFileSystem::STANDARD_INPUT_PATH;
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

std::string failure_line(std::string_view file, const run::RunError& error) {
  std::string line = std::string(PROGRAM_NAME) + ": " + std::string(file) + ": ";
  if (error.line() > 0) line += "line " + std::to_string(error.line()) + ": ";
  line += error.message();
  if (!error.detail().empty()) line += " (" + error.detail() + ")";
  return line + "\n";
}

namespace {

// Makes the standard input a file that the passes can read.
void prepare_standard_input(platform::StandardInputFileSystem& standard_input,
                            run::RunChecks* checks) {
  using Step = platform::StandardInputFileSystem::Prepared::Step;
  const platform::StandardInputFileSystem::Prepared prepared = standard_input.prepare([checks] {
    if (checks) checks->check_stop();
  });
  if (prepared.refusal == platform::Refusal::none) return;
  const datafile::FileOperation operation =
      prepared.step == Step::read     ? datafile::FileOperation::read
      : prepared.step == Step::create ? datafile::FileOperation::create
                                      : datafile::FileOperation::write;
  run::fail_run(datafile::refusal_failure(operation, prepared.refusal), run::CallSite::current());
}

}  // namespace

int run_batch(const std::vector<std::string>& files, const std::optional<std::string>& report,
              platform::FileSystem& file_system, platform::ByteOutput& errors,
              run::RunChecks* checks, const WorkSharing& sharing, const InputForm& form,
              platform::StandardInputFileSystem* standard_input) {
  RunFiles run_files(file_system, checks);
  datafile::ChannelTable& channels = run_files.channels;

  bool all_converted = true;
  for (const std::string& file : files) {
    const auto tell = [&](const run::RunError& error) { errors.write(failure_line(file, error)); };
    try {
      if (standard_input && file == STANDARD_INPUT_NAME) {
        prepare_standard_input(*standard_input, checks);
      }
      run_passes(run_files.reader, run_files.writer, command_line_names(file, report), sharing,
                 form);
    } catch (const run::RunError& error) {
      tell(error);
      close_open_channels(channels, tell);
      all_converted = false;
    } catch (const run::RunSignal&) {
      close_open_channels(channels, tell);
      throw;
    }
  }
  return all_converted ? conversion::EXIT_NORMAL : conversion::EXIT_FAILURE_REPORTED;
}

}  // namespace de103::conversion
