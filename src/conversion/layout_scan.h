#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/input_form.h"
#include "conversion/work_sharing.h"
#include "datafile/sequential_reader.h"
#include "run/call_site.h"

namespace de103::conversion {

// The column tables may not reach this many entries.
inline constexpr int MAX_COLUMN_COUNT = 16383;
// Fields asked of the reader at a time by passes 2 and 3.
inline constexpr std::size_t FIELDS_PER_READ = 512;
// Records of a CSV file asked of the reader at a time by passes 2 and 3: as many as
// FIELDS_PER_READ values hold, one at least.
constexpr std::size_t csv_records_per_read(int column_count) {
  const auto columns = static_cast<std::size_t>(column_count);
  return columns < FIELDS_PER_READ ? FIELDS_PER_READ / columns : 1;
}

struct Layout {
  int column_count = 0;
  std::string title;
  std::vector<int> widths;  // per column: its longest field + 1, its separating blank included
  std::vector<std::string> headers;
};

// The columns of a header line: the fields that the field rules find in it, its end taken as
// the end of data, so that a quoted header holding a comma is one column. A comma that is the
// line's very last byte opens no further column; an empty line is one column.
int count_header_columns(std::string_view header_line);

// Pass 1: opens the input, reads the title and the header line, and counts the columns; into
// `header_end`, when given, the offset in the input behind the header line.
int scan_column_count(datafile::SequentialReader& reader, const datafile::InputName& input_name,
                      const InputForm& form = {}, std::uint64_t* header_end = nullptr);

// The layout tables for `column_count` columns, every width 0; 9 when there are too many, met
// at the header line's last byte where `header_end` tells where that line ends.
Layout make_layout(int column_count, std::optional<std::uint64_t> header_end = std::nullopt,
                   const run::CallSite& where = run::CallSite::current());

// Pass 2: reads the whole input and keeps the title and the width of every column. A record
// whose first field is empty is blank and not measured (but in a CSV file, which has no blank
// records). The reading is shared between threads as far as `sharing` allows.
void scan_column_widths(datafile::SequentialReader& reader, const datafile::InputName& input_name,
                        Layout& layout, const WorkSharing& sharing = {},
                        const InputForm& form = {});

// Reads the input that `reader` has just opened, as `form` says, up to its header line: the
// byte-order mark of a CSV file passed over, and its title line read (returned; empty when
// the form gives the title).
std::string_view read_title(datafile::SequentialReader& reader, const InputForm& form);

}  // namespace de103::conversion
