#include "conversion/passes.h"

#include "conversion/layout_scan.h"
#include "conversion/report_writer.h"

namespace de103::conversion {

void run_passes(datafile::SequentialReader& reader, datafile::ColumnWriter& writer,
                const FileNames& names, const WorkSharing& sharing) {
  const datafile::InputName input_name(names.input_name, names.long_name);
  Layout layout = make_layout(scan_column_count(reader, input_name));
  scan_column_widths(reader, input_name, layout, sharing);
  ReportWriter(reader, writer).write_report(names, layout, sharing);
}

}  // namespace de103::conversion
