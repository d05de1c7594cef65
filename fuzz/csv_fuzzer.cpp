// The CSV reading on random file contents: the records that the reader gives, from blocks of
// any size and through the passes shared in tiny parts, are those of the plain CSV rules over
// the whole text; the only failures are those the data can give (5, 9, 62), each with a line
// of the file; and no value is longer than the limit, nor takes more places than it has bytes.
// Read as UTF-8, the reports measure in places: shared in tiny parts and read in tiny blocks,
// multi-byte characters stand across every boundary, and the report stays the same (the corpus
// has UTF-8 names and values to start from).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/passes.h"
#include "datafile/byte_kernels.h"
#include "datafile/channel_table.h"
#include "datafile/csv_record_walk.h"
#include "datafile/csv_rules.h"
#include "datafile/sequential_reader.h"
#include "datafile/text_places.h"
#include "fuzz_support.h"
#include "run/run_error.h"
#include "support/fault_file_system.h"
#include "support/string_sink.h"

namespace {

using namespace de103;

constexpr const char* PATH = "C:\\IN.CSV";

using testing::StringSink;

// The records by the plain rules, then "<failure N line L>" or nothing.
// `line_ends` are those in front of the file's first byte.
std::vector<std::string> by_rules(std::string_view file, std::size_t columns,
                                  std::uint64_t line_ends = 0) {
  datafile::TextSource source(file);
  StringSink sink;
  std::vector<datafile::CsvSpan> spans(columns);
  std::vector<std::string> results;
  for (;;) {
    const datafile::CsvRecord record =
        datafile::gather_csv_record(source, sink, spans.data(), columns, line_ends);
    if (record.failure != datafile::CsvFailure::none) {
      const int number =
          record.failure == datafile::CsvFailure::too_many_values  ? run::SUBSCRIPT_OUT_OF_RANGE
          : record.failure == datafile::CsvFailure::unclosed_quote ? run::INPUT_PAST_END
                                                                   : run::ILLEGAL_FUNCTION_CALL;
      results.push_back("<failure " + std::to_string(number) + " line " +
                        std::to_string(record.line + 1) + ">");
      return results;
    }
    if (!record.found) return results;
    for (const datafile::CsvSpan& span : spans) {
      results.push_back(sink.text.substr(span.start, span.size));
    }
  }
}

// The records by the reader, one at a time, or with `many`, up to that many at a time where
// the reader can take them from its block, as passes 2 and 3 read them.
std::vector<std::string> by_reader(std::string_view file, std::size_t columns,
                                   std::size_t read_chunk, std::size_t many = 0) {
  testing::FaultFileSystem fs;
  fs.files[PATH] = std::string(file);
  fs.read_chunk = read_chunk;
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);
  std::vector<std::string_view> values(columns * std::max<std::size_t>(many, 1));
  std::vector<std::string> results;
  try {
    reader.open("IN.CSV");
    for (;;) {
      std::size_t count = many ? reader.read_records(values.data(), columns, many) : 0;
      DE103_FUZZ_CHECK(count <= many);
      if (count == 0) {
        if (!reader.read_record(values.data(), columns)) break;
        count = 1;
      }
      for (std::size_t i = 0; i < count * columns; ++i) {
        DE103_FUZZ_CHECK(values[i].size() < datafile::GATHER_LIMIT);
        DE103_FUZZ_CHECK(datafile::text_places(values[i]) <= values[i].size());
        results.emplace_back(values[i]);
      }
    }
  } catch (const run::RunError& error) {
    DE103_FUZZ_CHECK(error.line() > 0);
    results.push_back("<failure " + std::to_string(error.number()) + " line " +
                      std::to_string(error.line()) + ">");
  }
  reader.close();
  DE103_FUZZ_CHECK(fs.all_closed());
  return results;
}

// The records that the walk with each kernel takes from the data as one block are the first of
// those by the rules (`expected`), and the walk stops in front of a record of theirs.
struct WalkWithEachKernel {
  template <class... Kernels>
  struct List {
    static void check(std::string_view data, std::size_t columns, std::size_t many,
                      const std::vector<std::string>& expected) {
      (walk<Kernels>(data, columns, many, expected), ...);
    }
  };
  template <class Kernel>
  static void walk(std::string_view data, std::size_t columns, std::size_t many,
                   const std::vector<std::string>& expected) {
    if (!Kernel::usable()) return;
    std::string block(data);
    block += datafile::FIELD_SCAN_SENTINEL;
    block.append(datafile::FIELD_SCAN_PADDING, ',');
    datafile::FieldStops stops;
    std::vector<std::string_view> values(columns * many);
    std::size_t position = 0;
    std::uint64_t line_ends = 0;
    const std::size_t count = Kernel::template call<datafile::CsvRecordWalk>(
        block.data(), position, data.size(), stops, values.data(), columns, many, line_ends);
    DE103_FUZZ_CHECK(count <= many && count * columns <= expected.size());
    for (std::size_t i = 0; i < count * columns; ++i) DE103_FUZZ_CHECK(values[i] == expected[i]);
    // The walk stops behind a line end, from where the rules read on as from the start, with
    // the line ends that the walk counted in front.
    DE103_FUZZ_CHECK(count == 0 ? position == 0 && line_ends == 0
                                : data[position - 1] == '\n' || data[position - 1] == '\r');
    const std::vector<std::string> rest = by_rules(data.substr(position), columns, line_ends);
    DE103_FUZZ_CHECK(
        std::equal(rest.begin(), rest.end(), expected.begin() + count * columns, expected.end()));
  }
};

// The report of the three passes, shared in parts of `part_bytes`, and its failure.
std::string converted(std::string_view file, const conversion::WorkSharing& sharing,
                      std::size_t read_chunk) {
  testing::FaultFileSystem fs;
  fs.transfers_on_threads = true;
  fs.files[PATH] = std::string(file);
  fs.read_chunk = read_chunk;
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);
  datafile::ColumnWriter writer(fs, channels);
  const conversion::FileNames names{
      .typed_name = "IN.CSV", .input_name = "IN.CSV", .output_name = "IN.TXT"};
  std::string result;
  try {
    conversion::run_passes(reader, writer, names, sharing, {.csv = true, .title = "T"});
  } catch (const run::RunError& error) {
    const int number = error.number();
    DE103_FUZZ_CHECK(number == run::ILLEGAL_FUNCTION_CALL || number == run::INPUT_PAST_END ||
                     number == run::SUBSCRIPT_OUT_OF_RANGE);
    result = "<failure " + std::to_string(number) + " line " + std::to_string(error.line()) + ">";
  }
  reader.close();
  writer.close();
  if (const auto report = fs.files.find("C:\\IN.TXT"); report != fs.files.end()) {
    result += report->second;
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes bytes(data, size);
  const std::size_t columns = 1 + bytes.byte() % 8;
  const std::size_t chunk = 1 + bytes.byte() % 64;
  const std::uint64_t part_bytes = 1 + bytes.byte() % 128;
  // Taken from the bytes already read, so that the saved inputs keep their meaning.
  const std::size_t many = 1 + (chunk + part_bytes) % 16;
  const std::string_view file = bytes.rest();

  // The data ends at the first end-of-text byte, as without the CSV rules.
  const std::vector<std::string> expected = by_rules(file.substr(0, file.find('\x1A')), columns);
  DE103_FUZZ_CHECK(by_reader(file, columns, SIZE_MAX) == expected);
  DE103_FUZZ_CHECK(by_reader(file, columns, chunk) == expected);
  DE103_FUZZ_CHECK(by_reader(file, columns, SIZE_MAX, many) == expected);
  DE103_FUZZ_CHECK(by_reader(file, columns, chunk, many) == expected);
  datafile::AllByteKernels<WalkWithEachKernel::List>::check(file.substr(0, file.find('\x1A')),
                                                            columns, many, expected);

  const conversion::WorkSharing alone;
  const conversion::WorkSharing shared{
      .threads = 3, .min_share = 1, .part_bytes = part_bytes, .scan_part_bytes = part_bytes};
  const std::string report = converted(file, alone, chunk);
  DE103_FUZZ_CHECK(converted(file, shared, chunk) == report);
  // The byte-order mark is dropped only when the first read holds it whole, as a file's does.
  if (!file.starts_with('\xEF')) DE103_FUZZ_CHECK(converted(file, alone, SIZE_MAX) == report);
  return 0;
}
