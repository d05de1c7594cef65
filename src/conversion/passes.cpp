/*
 * Runs the three passes in order over one reader, with the layout carrying results from each to
 * the next: it starts from the column count and the header's end, and the width scan must precede
 * the report writer.
 */
#include "conversion/passes.h"

#include <cstdint>

#include "conversion/layout_scan.h"
#include "conversion/report_writer.h"

namespace de103::conversion {

void run_passes(datafile::SequentialReader& reader, datafile::ColumnWriter& writer,
                const FileNames& names, const WorkSharing& sharing, const InputForm& form) {
  const datafile::InputName input_name(names.input_name, names.long_name);
  std::uint64_t header_end = 0;
  const int columns = scan_column_count(reader, input_name, form, &header_end);
  Layout layout = make_layout(columns, header_end);
  scan_column_widths(reader, input_name, layout, sharing, form);
  ReportWriter(reader, writer).write_report(names, layout, sharing, form);
}

}  // namespace de103::conversion
