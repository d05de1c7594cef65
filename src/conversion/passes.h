#pragma once

#include "conversion/file_names.h"
#include "conversion/input_form.h"
#include "conversion/work_sharing.h"
#include "datafile/channel_table.h"
#include "datafile/column_writer.h"
#include "datafile/sequential_reader.h"
#include "platform/file_system.h"
#include "run/run_checks.h"

namespace de103::conversion {

// What a run opens its files with: the table of open files, and the input's reader and the
// report's writer over one file system, both making the run's checks (none when null).
struct RunFiles {
  RunFiles(platform::FileSystem& file_system, run::RunChecks* checks)
      : reader(file_system, channels), writer(file_system, channels) {
    reader.set_checks(checks);
    writer.set_checks(checks);
  }

  datafile::ChannelTable channels;
  datafile::SequentialReader reader;
  datafile::ColumnWriter writer;
};

// The conversion of one input file, whoever names it: pass 1 counts the columns, pass 2
// measures them, and pass 3 writes the report under `names.output_name`. Only pass 3 creates
// the report, so a failure before it leaves an existing report as it was. The input is read as
// `form` says.
void run_passes(datafile::SequentialReader& reader, datafile::ColumnWriter& writer,
                const FileNames& names, const WorkSharing& sharing = {},
                const InputForm& form = {});

}  // namespace de103::conversion
