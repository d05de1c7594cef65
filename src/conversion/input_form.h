#pragma once

#include <optional>
#include <string>

namespace de103::conversion {

// How the input files of a run are read; the dialogue's are read as the provider's files are.
struct InputForm {
  // Standard CSV (datafile/csv_rules.h): each record a line of its own, which has a value in
  // every column of the report, "--" for an empty one, also in the first column.
  bool csv = false;
  // The title, when the files have no title line: the header line is then their first line.
  std::optional<std::string> title;
};

}  // namespace de103::conversion
