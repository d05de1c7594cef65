#pragma once

#include "conversion/file_names.h"
#include "conversion/work_sharing.h"
#include "textio/column_writer.h"
#include "textio/sequential_reader.h"

namespace de103::conversion {

// The conversion of one input file, whoever names it: pass 1 counts the columns, pass 2
// measures them, and pass 3 writes the report under `names.output_name`. Only pass 3 creates
// the report, so a failure before it leaves an existing report as it was.
void run_passes(textio::SequentialReader& reader, textio::ColumnWriter& writer,
                const FileNames& names, const WorkSharing& sharing = {});

}  // namespace de103::conversion
