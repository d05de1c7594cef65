// The whole conversion in memory: the input file and, when the first byte says so, the typed
// answers come from the fuzzer's bytes; the disk may be given little room and the reads may come
// in small pieces. Checked: the run ends, with exit code 0 or 255; the report holds no byte that
// neither the input nor the writer's own texts (blanks, CR, LF, "-" of an empty value, "." of
// the dot leader) could give; the input is never changed; every file is closed at the end; a
// run that ends normally leaves a report; the same run with the file read in small pieces ends
// the same way, byte for byte; and with little room on the disk its report is the start of the
// same run's report, as long as the disk took.

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

#include "console/byte_stream_fakes.h"
#include "console/console.h"
#include "console/stream_console.h"
#include "conversion/program_flow.h"
#include "conversion/run_frame.h"
#include "fuzz_support.h"
#include "support/fault_file_system.h"

namespace {

using namespace de103;

constexpr const char* INPUT_PATH = "C:\\ZK.CSV";
constexpr const char* REPORT_PATH = "C:\\ZK.TXT";
constexpr std::string_view OLD_REPORT = "an older report";

struct Outcome {
  int code = -1;
  std::string out;
  std::optional<std::string> report;
};

Outcome convert(const std::string& typed, const std::string& input, bool old_report,
                std::optional<std::uint64_t> room, std::size_t read_chunk) {
  testing::FaultFileSystem fs;
  fs.files[INPUT_PATH] = input;
  if (old_report) fs.files[REPORT_PATH] = std::string(OLD_REPORT);
  fs.disk_room = room;
  fs.read_chunk = read_chunk;

  testing::ScriptedInput in(typed);
  testing::CapturedOutput out;
  console::StreamConsoleOutput output(out, console::StreamConsoleOutput::REDIRECTED_WIDTH);
  console::StreamKeyInput keys(in);
  console::Console console(output, keys);
  Outcome outcome;
  outcome.code = conversion::run_program(console, fs, false, nullptr);
  outcome.out = out.log;

  DE103_FUZZ_CHECK(outcome.code == conversion::EXIT_NORMAL ||
                   outcome.code == conversion::EXIT_FAILURE_REPORTED);
  DE103_FUZZ_CHECK(fs.all_closed());
  DE103_FUZZ_CHECK(fs.files.at(INPUT_PATH) == input);
  std::bitset<256> allowed;
  for (const char c : input) allowed.set(static_cast<unsigned char>(c));
  for (const char c : std::string_view(" \r\n-.")) allowed.set(static_cast<unsigned char>(c));
  for (const auto& [path, content] : fs.files) {
    if (path == INPUT_PATH || (old_report && path == REPORT_PATH && content == OLD_REPORT)) {
      continue;
    }
    for (const char c : content) DE103_FUZZ_CHECK(allowed.test(static_cast<unsigned char>(c)));
  }
  if (const auto report = fs.files.find(REPORT_PATH); report != fs.files.end()) {
    outcome.report = report->second;
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes bytes(data, size);
  const std::uint8_t flags = bytes.byte();
  const bool typed_from_bytes = flags & 1;
  const bool little_room = flags & 2;
  const bool old_report = flags & 4;
  const std::size_t read_chunk = 1 + (flags >> 3);
  const std::uint64_t room = bytes.byte() * 7u;
  const std::string typed = typed_from_bytes ? std::string(bytes.until('\0')) : "ZK.CSV\r\r";
  const std::string input(bytes.rest());

  const Outcome plain = convert(typed, input, old_report, std::nullopt, SIZE_MAX);
  if (plain.code == conversion::EXIT_NORMAL && !typed_from_bytes) {
    DE103_FUZZ_CHECK(plain.report.has_value());
  }
  // The number of bytes each read delivers changes nothing.
  const Outcome in_pieces = convert(typed, input, old_report, std::nullopt, read_chunk);
  DE103_FUZZ_CHECK(in_pieces.code == plain.code);
  DE103_FUZZ_CHECK(in_pieces.out == plain.out);
  DE103_FUZZ_CHECK(in_pieces.report == plain.report);
  if (!little_room) return 0;
  // A full disk keeps the bytes it took: the start of the report, no other byte.
  const Outcome full = convert(typed, input, old_report, room, SIZE_MAX);
  if (full.report != plain.report) {
    DE103_FUZZ_CHECK(full.code == conversion::EXIT_FAILURE_REPORTED);
    DE103_FUZZ_CHECK(full.report && plain.report);
    DE103_FUZZ_CHECK(full.report->size() == room);
    DE103_FUZZ_CHECK(plain.report->compare(0, room, *full.report) == 0);
    DE103_FUZZ_CHECK(full.out.find("\r\nDisk full in ") != std::string::npos);
  }
  return 0;
}
