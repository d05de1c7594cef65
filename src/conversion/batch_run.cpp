#include "conversion/batch_run.h"

#include <new>

#include "conversion/command_line.h"
#include "conversion/passes.h"
#include "conversion/run_frame.h"
#include "datafile/channel_table.h"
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
  if (!report) {
    names.output_name = default_report_name(file);
  } else if (*report == STANDARD_OUTPUT_NAME) {
    names.output_name = platform::StandardOutputFileSystem::STANDARD_OUTPUT_PATH;
  } else {
    names.output_name = *report;
  }
  return names;
}

int run_batch(const std::vector<std::string>& files, const std::optional<std::string>& report,
              platform::FileSystem& file_system, platform::ByteOutput& errors,
              run::RunChecks* checks, const WorkSharing& sharing) {
  RunFiles run_files(file_system, checks);
  datafile::ChannelTable& channels = run_files.channels;

  bool all_converted = true;
  for (const std::string& file : files) {
    const auto tell = [&](const run::RunError& error) {
      errors.write(std::string(PROGRAM_NAME) + ": " + file + ": " + std::string(error.message()) +
                   "\n");
    };
    try {
      run_passes(run_files.reader, run_files.writer, command_line_names(file, report), sharing);
    } catch (const run::RunError& error) {
      tell(error);
      close_open_channels(channels, tell);
      all_converted = false;
    } catch (const std::bad_alloc&) {
      // An allocation of the standard library that no operation of the run turned into its
      // failure: the run has no memory left.
      tell(run::RunError(run::OUT_OF_MEMORY, run::FailurePlace::of(run::CallSite::current())));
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
