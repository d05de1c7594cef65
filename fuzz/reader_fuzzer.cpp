// The sequential reader on random file contents and a random sequence of read_line,
// read_field, at_end and a new opening. Checked: only the failures the data can give (5, 62);
// no line or field longer than the limit, none holding an end-of-text byte or a byte the file
// does not hold; the end of data lasts until the next opening; and the same results whatever
// number of bytes each read of the file system delivers.

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/channel_table.h"
#include "datafile/field_rules.h"
#include "datafile/sequential_reader.h"
#include "fuzz_support.h"
#include "run/run_error.h"
#include "support/fault_file_system.h"

namespace {

using namespace de103;

constexpr const char* PATH = "C:\\IN.CSV";

std::vector<std::string> read_all(std::string_view file, std::string_view operations,
                                  std::size_t read_chunk) {
  testing::FaultFileSystem fs;
  fs.files[PATH] = std::string(file);
  fs.read_chunk = read_chunk;
  datafile::ChannelTable channels;
  datafile::SequentialReader reader(fs, channels);

  std::bitset<256> in_file;
  for (const char c : file) in_file.set(static_cast<unsigned char>(c));

  std::vector<std::string> results;
  bool at_end_seen = false;
  const auto check_text = [&](std::string_view text) {
    DE103_FUZZ_CHECK(text.size() < datafile::GATHER_LIMIT);
    for (const char c : text) {
      DE103_FUZZ_CHECK(static_cast<unsigned char>(c) != datafile::SequentialReader::END_OF_TEXT);
      DE103_FUZZ_CHECK(in_file.test(static_cast<unsigned char>(c)));
    }
    results.emplace_back(text);
  };
  try {
    reader.open("IN.CSV");
    for (const char op : operations) {
      switch (static_cast<unsigned char>(op) % 4) {
        case 0:
          check_text(reader.read_line());
          DE103_FUZZ_CHECK(!at_end_seen);
          break;
        case 1:
          check_text(reader.read_field());
          DE103_FUZZ_CHECK(!at_end_seen);
          break;
        case 2: {
          const bool end = reader.at_end();
          DE103_FUZZ_CHECK(end || !at_end_seen);
          at_end_seen = end;
          results.push_back(end ? "<end>" : "<more>");
          break;
        }
        default:
          reader.close();
          DE103_FUZZ_CHECK(fs.all_closed());
          reader.open("IN.CSV");
          at_end_seen = false;
          results.push_back("<opened>");
      }
    }
    reader.close();
  } catch (const run::RunError& error) {
    const int number = error.number();
    DE103_FUZZ_CHECK(number == run::ILLEGAL_FUNCTION_CALL || number == run::INPUT_PAST_END);
    // Past the end of data only 62 can come.
    DE103_FUZZ_CHECK(!at_end_seen || number == run::INPUT_PAST_END);
    results.push_back("<failure " + std::to_string(number) + ">");
    reader.close();
  }
  DE103_FUZZ_CHECK(fs.all_closed());
  DE103_FUZZ_CHECK(!channels.in_use(datafile::INPUT_CHANNEL));
  return results;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes bytes(data, size);
  const std::size_t operation_count = bytes.byte();
  const std::size_t chunk = 1 + bytes.byte() % 64;
  const std::string_view operations = bytes.take(operation_count);
  const std::string_view file = bytes.rest();

  const std::vector<std::string> whole = read_all(file, operations, SIZE_MAX);
  const std::vector<std::string> in_pieces = read_all(file, operations, chunk);
  DE103_FUZZ_CHECK(whole == in_pieces);
  return 0;
}
