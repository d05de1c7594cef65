// The whole conversion of one random file twice: once by the reader alone, with every transfer
// on the run's own thread, and once with the passes shared between threads in tiny parts, over
// a file system that reads in place and transfers on threads of its own. The first bytes choose
// the sharing (2 to 5 threads, parts of a few bytes to a few blocks), the pieces each read
// delivers, and the faults both runs meet alike: a read refused from some byte of one opening
// of the input on, or only the first read from that byte, a disk with little room. Checked: both
// runs end with the same exit code, the same transcript (so the same failure, at the same place),
// the same files byte for byte, and every file closed.

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "console/byte_stream_fakes.h"
#include "console/console.h"
#include "console/stream_console.h"
#include "conversion/program_flow.h"
#include "conversion/work_sharing.h"
#include "fuzz_support.h"
#include "support/fault_file_system.h"

namespace {

using namespace de103;
using platform::Refusal;

constexpr const char* INPUT_PATH = "C:\\ZK.CSV";
constexpr const char* REPORT_PATH = "C:\\ZK.TXT";

using ReadFault = testing::FaultFileSystem::ReadFault;

// What both runs are given alike.
struct Setting {
  std::string input;
  bool old_report = false;
  std::size_t read_chunk = SIZE_MAX;
  std::optional<ReadFault> read_fault;
  bool fault_heals = false;
  std::optional<std::uint64_t> disk_room;
};

struct Outcome {
  int code = -1;
  std::string transcript;
  std::map<std::string, std::string> files;
};

Outcome convert(const Setting& setting, bool on_threads, const conversion::WorkSharing& sharing) {
  testing::FaultFileSystem fs;
  fs.transfers_on_threads = on_threads;
  fs.files[INPUT_PATH] = setting.input;
  if (setting.old_report) fs.files[REPORT_PATH] = "an older report";
  fs.read_chunk = setting.read_chunk;
  if (setting.read_fault && setting.fault_heals) {
    // The first read from the fault's byte of each faulty opening is refused, and the reads
    // behind it deliver the bytes again. A read that crosses the byte before then stops at it,
    // so that the refused read is the one that begins there, whoever makes it: the reader
    // alone, or a thread that reads one part of the file in place.
    const ReadFault& fault = *setting.read_fault;
    fs.one_time_read_fault = testing::FaultFileSystem::OneTimeReadFault{
        fault.path, fault.opening, fault.from, fault.refusal, true, true};
  } else {
    fs.read_fault = setting.read_fault;
  }
  fs.disk_room = setting.disk_room;

  testing::ScriptedInput in("ZK.CSV\r\r");
  testing::CapturedOutput out;
  console::StreamConsoleOutput output(out, console::StreamConsoleOutput::REDIRECTED_WIDTH);
  console::StreamKeyInput keys(in);
  console::Console console(output, keys);
  Outcome outcome;
  outcome.code = conversion::run_program(console, fs, false, nullptr, sharing);
  outcome.transcript = out.log;
  outcome.files = fs.files;
  DE103_FUZZ_CHECK(fs.all_closed());
  DE103_FUZZ_CHECK(fs.files.at(INPUT_PATH) == setting.input);
  return outcome;
}

// A number of up to two bytes, below `limit`.
std::uint64_t number(fuzz::Bytes& bytes, std::uint64_t limit) {
  const std::uint64_t high = bytes.byte();
  return (high << 8 | bytes.byte()) % limit;
}

// Both transcripts on standard error, to tell where a difference begins.
void show(const Outcome& alone, const Outcome& shared) {
  std::fprintf(stderr,
               "alone: exit code %d, transcript:\n%s\nshared: exit code %d, transcript:\n%s\n",
               alone.code, alone.transcript.c_str(), shared.code, shared.transcript.c_str());
}

constexpr Refusal READ_REFUSALS[] = {
    Refusal::hardware,          Refusal::unknown_media, Refusal::not_ready, Refusal::no_such_device,
    Refusal::sharing_violation, Refusal::access_denied, Refusal::other};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes bytes(data, size);
  const std::uint8_t flags = bytes.byte();
  conversion::WorkSharing sharing;
  sharing.threads = 2 + flags % 4;
  // A file shared from a few bytes on, in parts from a byte to a few blocks.
  sharing.min_share = 1 + bytes.byte() % 16;
  sharing.part_bytes = 1 + number(bytes, 4096);
  sharing.scan_part_bytes = 1 + number(bytes, 4096);

  Setting setting;
  setting.old_report = flags & 4;
  if (flags & 8) setting.read_chunk = 1 + bytes.byte();
  std::optional<ReadFault> read_fault;
  if (flags & 16) {
    // Opening 0 is every opening, 1 to 3 one pass alone.
    const int opening = bytes.byte() % 4;
    const std::uint64_t from = number(bytes, 1 << 16);
    const Refusal refusal = READ_REFUSALS[bytes.byte() % std::size(READ_REFUSALS)];
    read_fault = ReadFault{INPUT_PATH, opening, from, refusal};
    setting.fault_heals = flags & 64;
  }
  if (flags & 32) setting.disk_room = number(bytes, 1 << 16);
  setting.input = std::string(bytes.rest());
  if (read_fault) {
    // From a byte inside the file.
    read_fault->from %= setting.input.size() + 1;
    setting.read_fault = read_fault;
  }

  const Outcome alone = convert(setting, false, {});
  const Outcome shared = convert(setting, true, sharing);
  if (shared.code != alone.code || shared.transcript != alone.transcript) show(alone, shared);
  DE103_FUZZ_CHECK(shared.code == alone.code);
  DE103_FUZZ_CHECK(shared.transcript == alone.transcript);
  DE103_FUZZ_CHECK(shared.files == alone.files);
  return 0;
}
