#include "conversion/passes.h"

#include "conversion/layout_scan.h"
#include "conversion/report_writer.h"

namespace de103::conversion {

void run_passes(datafile::SequentialReader& reader, datafile::ColumnWriter& writer,
                const FileNames& names, const WorkSharing& sharing, const InputForm& form) {
  Layout layout = make_layout(scan_column_count(reader, names.input_name, form));
  scan_column_widths(reader, names.input_name, layout, sharing, form);
  ReportWriter(reader, writer).write_report(names, layout, sharing, form);
}

}  // namespace de103::conversion
