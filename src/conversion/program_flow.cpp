/*
 * Carries the console dialogue around a conversion and sets up what a run needs. run_program opens
 * the reader and writer over one table and lets the frame execute run_conversion, which shows the
 * banner, asks for the input name, derives the file names from it and runs the passes.
 */
#include "conversion/program_flow.h"

#include "conversion/file_names.h"
#include "conversion/passes.h"
#include "conversion/run_frame.h"
#include "datafile/channel_table.h"
#include "platform/ascii_case.h"

namespace de103::conversion {

std::string_view web_host_name() {
  return DE103_WEB_HOST;
}

void run_conversion(console::Console& console, datafile::SequentialReader& reader,
                    datafile::ColumnWriter& writer, const WorkSharing& sharing) {
  console.clear_screen();
  // A named string, since the banner holds only views and this text must outlive the loop that
  // prints them.
  const std::string host_line = "  CONVERTS DATA .CSV FILE FROM " + std::string(web_host_name());
  const std::string_view banner[] = {
      "",
      "  CONVERT 'ZORVIK' .CSV v1.03",
      "  21 March 2008",
      "",
      host_line,
      "",
      "  BEFORE USING, OPEN THE *.CSV FILE WITH 'WORDPAD',",
      "     ADD A NEW FIRST LINE WITH DATA DATE AND DESCRIPTION",
      "     THEN DO A 'FILE', 'SAVE'. (ADDS CR-LF TO LF ONLY LINES)",
      "",
      "  INPUT FILE NAME: ZK.CSV",
      "    INCLUDE DIRECTORY IF NEEDED,  DATA\\ZK.CSV",
      "    FILE NAME HAS TO BE 8 CHARACTERS OR LESS (EXTENSION NOT COUNTED)",
      "",
      "",
  };
  for (const std::string_view line : banner) console.print_line(line);

  // A typed zk.csv goes on as ZK.CSV.
  const std::string typed_name =
      platform::ascii_upper(console.prompt_line("ENTER INPUT .CSV FILE NAME"));
  const FileNames names = derive_file_names(typed_name, console);

  // A failure leaves here as an exception, so FINISHED appears only after the report is complete.
  run_passes(reader, writer, names, sharing);

  console.print_line("");
  console.print_line("FINISHED");
  console.print_line("");
  console.prompt_line("PRESS CR TO CONTINUE");
}

int run_program(console::Console& console, platform::FileSystem& file_system, bool wait_for_key,
                run::RunChecks* checks, const WorkSharing& sharing) {
  RunFiles files(file_system, checks);
  // Declared after the files, so it is destroyed before the channel table it was given.
  conversion::RunFrame frame(console, files.channels, wait_for_key);
  return frame.execute([&] { run_conversion(console, files.reader, files.writer, sharing); });
}

}  // namespace de103::conversion
