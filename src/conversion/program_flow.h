#pragma once

#include "console/console.h"
#include "conversion/work_sharing.h"
#include "datafile/column_writer.h"
#include "datafile/sequential_reader.h"
#include "platform/file_system.h"
#include "run/run_checks.h"

namespace de103::conversion {

// The data provider's web host as shown in the banner.
std::string_view web_host_name();

// The whole dialogue and the three passes, from the banner to the Enter prompt. A failure
// leaves it as a run::RunError, a break as a run::RunBreak.
void run_conversion(console::Console& console, datafile::SequentialReader& reader,
                    datafile::ColumnWriter& writer, const WorkSharing& sharing = {});

// A whole run over the given console and file system, framed so that every way it can end is
// reported as it should be; returns the exit code.
// `checks`, when given, are made before every read and write of a file; `sharing` says how far
// the passes over the input may share their work between threads.
int run_program(console::Console& console, platform::FileSystem& file_system, bool wait_for_key,
                run::RunChecks* checks, const WorkSharing& sharing = {});

}  // namespace de103::conversion
