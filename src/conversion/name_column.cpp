/*
 * Cleans a name for the report and writes its cell through a writer adapter that carries the
 * caller's place for failures.
 */
#include "conversion/name_column.h"

namespace de103::conversion {

void clean_name(std::string_view name, std::string& cleaned) {
  cleaned.clear();
  bool replaced = false;
  // The runs of bytes up to 127 are kept whole.
  for (std::size_t start = 0; start < name.size();) {
    std::size_t high = start;
    while (high < name.size() && static_cast<unsigned char>(name[high]) <= 127) ++high;
    cleaned.append(name.substr(start, high - start));
    if (high == name.size()) break;
    // The flag lasts for the whole name, not for one run: with h for a high byte, "AhBhC" becomes
    // "A BC".
    if (!replaced) {
      cleaned += ' ';
      replaced = true;
    }
    start = high + 1;
  }
}

void write_name_cell(datafile::ColumnWriter& writer, std::string_view cleaned,
                     const run::CallSite& where) {
  datafile::ColumnWriter::At at(writer, where);
  put_name_cell(at, cleaned);
}

}  // namespace de103::conversion
