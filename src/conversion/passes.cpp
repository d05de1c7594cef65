#include "conversion/passes.h"

#include "conversion/layout_scan.h"
#include "conversion/report_writer.h"

namespace de103::conversion {

void run_passes(datafile::SequentialReader& reader, datafile::ColumnWriter& writer,
                const FileNames& names, const WorkSharing& sharing, const InputForm& form) {
  const datafile::InputName input_name(names.input_name, names.long_name);
  Layout layout = make_layout(scan_column_count(reader, input_name, form));
  scan_column_widths(reader, input_name, layout, sharing, form);
  ReportWriter(reader, writer).write_report(names, layout, sharing, form);
}

}  // namespace de103::conversion
