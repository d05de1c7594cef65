#pragma once

#include "conversion/work_sharing.h"
#include "platform/file_system.h"
#include "textio/column_writer.h"
#include "textio/console.h"
#include "textio/run_checks.h"
#include "textio/sequential_reader.h"

namespace de103::conversion {

// The data provider's web host as shown in the banner.
std::string_view web_host_name();

// The whole dialogue and the three passes, from the banner to the Enter prompt. A failure
// leaves it as a textio::RunError, a break as a textio::RunBreak.
void run_conversion(textio::Console& console, textio::SequentialReader& reader,
                    textio::ColumnWriter& writer, const WorkSharing& sharing = {});

// A whole run over the given console and file system, framed so that every way it can end is
// reported as it should be; returns the exit code.
// `checks`, when given, are made before every read and write of a file; `sharing` says how far
// the passes over the input may share their work between threads.
int run_program(textio::Console& console, platform::FileSystem& file_system, bool wait_for_key,
                textio::RunChecks* checks, const WorkSharing& sharing = {});

}  // namespace de103::conversion
